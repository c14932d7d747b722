#include "TrelLogSummary.h"

#include <QHash>
#include <QStringView>
#include <algorithm>

#include "TrelLogKinds.h"
#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"

namespace {
struct TTally {
  int64_t FCount = 0;
  int64_t FFirstRow = 0, FLastRow = 0;
};
// The kinds as they lie in the store: no copy of a message's text while counting.
using TTallies = QHash<QStringView, TTally>;
}  // namespace

std::vector<TLogSummaryLine> SummarizeRows(const TMsgNotificationList& Store, int64_t iRows,
                                           const std::function<int32_t(int64_t)>& Record, unsigned iThreads) {
  // Pieces in row order; each counts its own rows, and the pieces are merged in order.
  constexpr int64_t iPiece = 1 << 16;
  const int64_t pieces = (iRows + iPiece - 1) / iPiece;
  std::vector<TTallies> tallies(size_t(std::max<int64_t>(pieces, 0)));
  ParallelFor(pieces, iThreads, [&](int64_t p, unsigned) {
    TTallies& t = tallies[size_t(p)];
    const int64_t end = std::min(iRows, (p + 1) * iPiece);
    for (int64_t row = p * iPiece; row < end; ++row) {
      TTally& k = t[MessageKind(Store.Message(Record(row)))];
      if (k.FCount++ == 0) k.FFirstRow = row;
      k.FLastRow = row;
    }
  });
  TTallies all;
  for (const TTallies& t : tallies)
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
      TTally& k = all[it.key()];
      if (k.FCount == 0) k.FFirstRow = it->FFirstRow;
      k.FCount += it->FCount;
      k.FLastRow = it->FLastRow;
    }
  std::vector<TLogSummaryLine> lines;
  lines.reserve(size_t(all.size()));
  for (auto it = all.cbegin(); it != all.cend(); ++it)
    lines.push_back(
        {it.key().toString(), it->FCount, Store.DateTime(Record(it->FFirstRow)), Store.DateTime(Record(it->FLastRow))});
  std::sort(lines.begin(), lines.end(), [](const TLogSummaryLine& a, const TLogSummaryLine& b) {
    if (a.FCount != b.FCount) return a.FCount > b.FCount;
    return a.FKind < b.FKind;
  });
  return lines;
}

QString SummaryText(const std::vector<TLogSummaryLine>& Lines, const std::function<QString(double)>& Times) {
  QString out = QString::fromLatin1("Kind\tCount\tFirst\tLast\n");
  for (const TLogSummaryLine& l : Lines)
    out += l.FKind + u'\t' + QString::number(l.FCount) + u'\t' + Times(l.FFirst) + u'\t' + Times(l.FLast) + u'\n';
  return out;
}
