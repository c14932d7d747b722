#include "TrelLogSummary.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"

namespace {

// A kind's rows as one thread counted them: the first and the last as row numbers.
struct TKindCount {
  int64_t FCount = 0;
  int64_t FFirstRow = std::numeric_limits<int64_t>::max();
  int64_t FLastRow = -1;
};

}  // namespace

std::vector<TLogSummaryLine> SummarizeRows(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                           const std::vector<int32_t>* Matched, unsigned iThreads) {
  const int32_t* records = Records.data();
  const int32_t* matched = Matched ? Matched->data() : nullptr;
  const int64_t iRows = int64_t(Matched ? Matched->size() : Records.size());
  auto record = [&](int64_t m) { return matched ? records[matched[m]] : records[m]; };
  const TLogKindTable::TKindId* ids = Store.KindIds();
  const size_t kinds = Store.Kinds().Count();
  // Pieces small enough to spread evenly over the threads; a histogram a thread, added up at the
  // end. A thread is worth its histogram only when it counts many more rows than there are kinds.
  constexpr int64_t iPiece = 1 << 14;
  const int64_t pieces = (iRows + iPiece - 1) / iPiece;
  if (iThreads == 0) iThreads = UsableCores();
  const int64_t worth = std::max<int64_t>(1, iRows / int64_t(4 * kinds + 1));
  std::vector<std::vector<TKindCount>> counts(
      size_t(std::clamp<int64_t>(std::min<int64_t>({pieces, int64_t(iThreads), worth}), 1, 1024)));
  ParallelFor(pieces, unsigned(counts.size()), [&](int64_t p, unsigned w) {
    std::vector<TKindCount>& c = counts[w];
    if (c.empty()) c.resize(kinds);
    const int64_t from = p * iPiece, to = std::min(iRows, (p + 1) * iPiece);
    TKindCount* const out = c.data();
    for (int64_t row = from; row < to; ++row) {
      TKindCount& k = out[ids[record(row)]];
      ++k.FCount;
      k.FFirstRow = std::min(k.FFirstRow, row);
      k.FLastRow = row;  // the pieces of one thread come in increasing order
    }
  });
  std::vector<TKindCount>& all = counts[0];
  all.resize(kinds);
  for (size_t t = 1; t < counts.size(); ++t)
    for (size_t k = 0; k < counts[t].size(); ++k) {
      const TKindCount& o = counts[t][k];
      if (o.FCount == 0) continue;
      all[k].FCount += o.FCount;
      all[k].FFirstRow = std::min(all[k].FFirstRow, o.FFirstRow);
      all[k].FLastRow = std::max(all[k].FLastRow, o.FLastRow);
    }
  std::vector<TLogSummaryLine> lines;
  for (size_t k = 0; k < kinds; ++k)
    if (all[k].FCount != 0)
      lines.push_back({Store.Kinds().Kind(TLogKindTable::TKindId(k)).toString(), all[k].FCount,
                       Store.DateTime(record(all[k].FFirstRow)), Store.DateTime(record(all[k].FLastRow))});
  std::sort(lines.begin(), lines.end(), [](const TLogSummaryLine& a, const TLogSummaryLine& b) {
    if (a.FCount != b.FCount) return a.FCount > b.FCount;
    return a.FKind < b.FKind;
  });
  return lines;
}

std::vector<TLogSummaryLine> SummarizeRowsWhile(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                                const std::vector<int32_t>* Matched,
                                                const std::function<void()>& Meanwhile) {
  std::vector<TLogSummaryLine> lines;
  std::exception_ptr error;
  std::thread counting;
  try {
    counting = std::thread([&] {
      try {
        // A core left to the calling thread.
        lines = SummarizeRows(Store, Records, Matched, std::max(1u, UsableCores() - 1));
      } catch (...) {
        error = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    if (Meanwhile) Meanwhile();
    return SummarizeRows(Store, Records, Matched);
  }
  // Joined before leaving, also when Meanwhile throws.
  struct TJoin {
    std::thread& FThread;
    ~TJoin() {
      if (FThread.joinable()) FThread.join();
    }
  } join{counting};
  if (Meanwhile) Meanwhile();
  counting.join();
  if (error) std::rethrow_exception(error);
  return lines;
}

QString SummaryText(const std::vector<TLogSummaryLine>& Lines, const std::function<QString(double)>& Times) {
  QString out = QString::fromLatin1("Kind\tCount\tFirst\tLast\n");
  for (const TLogSummaryLine& l : Lines)
    out += l.FKind + u'\t' + QString::number(l.FCount) + u'\t' + Times(l.FFirst) + u'\t' + Times(l.FLast) + u'\n';
  return out;
}
