#include "TrelLogSummary.h"

#include <algorithm>
#include <cstring>

#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"

namespace {

// The counts of a thread's rows by kind, in four lanes (row by row in turn) so that a run of
// rows of one kind does not wait on one counter, and the last row of each kind.
struct TKindCounts {
  std::vector<int64_t> FLanes;  // 4 x kinds
  std::vector<int64_t> FLast;   // -1: none
};

// Counts the rows [iFrom, iTo) whose kinds are kinds[texts[At(row)]].
template <class F>
void CountRows(TKindCounts& Counts, size_t iKinds, const TMsgNotificationList::TTextId* texts,
               const TLogKindTable::TKindId* kinds, F At, int64_t iFrom, int64_t iTo) {
  int64_t* const lanes = Counts.FLanes.data();
  int64_t* const last = Counts.FLast.data();
  for (int64_t row = iFrom; row < iTo; ++row) {
    const TLogKindTable::TKindId id = kinds[texts[At(row)]];
    ++lanes[size_t(row & 3) * iKinds + id];
    last[id] = row;  // the pieces of one thread come in increasing order
  }
}

// A line by its kind's id, before its kind's text is made.
struct TKindLine {
  TLogKindTable::TKindId FKind;
  int64_t FCount;
  double FFirst, FLast;
};

// The lines in the order shown (the most frequent first, then by kind), sorted by their ids with
// the kinds' texts where the table holds them: a text is made for each line once, in order. Two
// kinds in Latin-1 compare by their bytes, as their UTF-16 units would (each is below 256).
std::vector<TLogSummaryLine> InOrder(const TLogKindTable& Kinds, std::vector<TKindLine>& Lines) {
  struct TKey {
    const char* FText8;  // null: the kind is not all Latin-1
    size_t FLength;
  };
  std::vector<TKey> keys(Kinds.Count());
  for (const TKindLine& l : Lines)
    if (!Kinds.Latin1Kind(l.FKind, keys[l.FKind].FText8, keys[l.FKind].FLength)) keys[l.FKind].FText8 = nullptr;
  std::sort(Lines.begin(), Lines.end(), [&](const TKindLine& a, const TKindLine& b) {
    if (a.FCount != b.FCount) return a.FCount > b.FCount;
    const TKey& x = keys[a.FKind];
    const TKey& y = keys[b.FKind];
    if (x.FText8 && y.FText8) {
      const int c = std::memcmp(x.FText8, y.FText8, std::min(x.FLength, y.FLength));
      return c != 0 ? c < 0 : x.FLength < y.FLength;
    }
    return Kinds.Kind(a.FKind) < Kinds.Kind(b.FKind);
  });
  std::vector<TLogSummaryLine> out;
  out.reserve(Lines.size());
  for (const TKindLine& l : Lines) out.push_back({Kinds.Kind(l.FKind).toString(), l.FCount, l.FFirst, l.FLast});
  return out;
}

// Every record a row: the counts the store keeps by kind, a line each.
std::vector<TLogSummaryLine> SummarizeKinds(const TMsgNotificationList& Store) {
  std::vector<TKindLine> lines;
  const std::vector<TMsgNotificationList::TKindUse>& uses = Store.KindUses();
  for (size_t k = 0; k < uses.size(); ++k)
    if (uses[k].FRecords != 0)
      lines.push_back({TLogKindTable::TKindId(k), uses[k].FRecords, Store.DateTime(TRecordIndex(uses[k].FFirst)),
                       Store.DateTime(TRecordIndex(uses[k].FLast))});
  return InOrder(Store.Kinds(), lines);
}

}  // namespace

std::vector<TLogSummaryLine> SummarizeRows(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                           const std::vector<int32_t>* Matched, unsigned iThreads) {
  const int32_t* records = Records.data();
  const int32_t* matched = Matched ? Matched->data() : nullptr;
  const int64_t iRows = int64_t(Matched ? Matched->size() : Records.size());
  auto record = [&](int64_t m) { return matched ? records[matched[m]] : records[m]; };
  if (!Matched && Store.HasKindUses() && int64_t(Records.size()) == int64_t(Store.Count()))
    return SummarizeKinds(Store);
  const TMsgNotificationList::TTextId* texts = Store.TextIds();
  const TLogKindTable::TKindId* textKinds = Store.Texts().Kinds();
  const size_t kinds = Store.Kinds().Count();
  // Pieces small enough to spread evenly over the threads; counts a thread, added up at the end.
  // A thread is worth starting only for many rows (a row costs under a nanosecond, a thread
  // started tens of microseconds), and its counts only when it counts many more rows than there
  // are kinds.
  constexpr int64_t iPiece = 1 << 14, iRowsAThread = int64_t(1) << 17;
  const int64_t pieces = (iRows + iPiece - 1) / iPiece;
  if (iThreads == 0) iThreads = UsableCores();
  const int64_t worth = std::max<int64_t>(1, std::min(iRows / int64_t(16 * kinds + 1), iRows / iRowsAThread));
  std::vector<TKindCounts> counts(
      size_t(std::clamp<int64_t>(std::min<int64_t>({pieces, int64_t(iThreads), worth}), 1, 1024)));
  ParallelFor(pieces, unsigned(counts.size()), [&](int64_t p, unsigned w) {
    TKindCounts& c = counts[w];
    if (c.FLast.empty()) {
      c.FLanes.assign(4 * kinds, 0);
      c.FLast.assign(kinds, -1);
    }
    const int64_t from = p * iPiece, to = std::min(iRows, (p + 1) * iPiece);
    if (matched)
      CountRows(
          c, kinds, texts, textKinds, [&](int64_t m) { return records[matched[m]]; }, from, to);
    else
      CountRows(
          c, kinds, texts, textKinds, [&](int64_t m) { return records[m]; }, from, to);
  });
  std::vector<int64_t> total(kinds, 0), last(kinds, -1);
  for (const TKindCounts& c : counts) {
    if (c.FLast.empty()) continue;
    for (size_t k = 0; k < kinds; ++k) {
      total[k] += c.FLanes[k] + c.FLanes[kinds + k] + c.FLanes[2 * kinds + k] + c.FLanes[3 * kinds + k];
      last[k] = std::max(last[k], c.FLast[k]);
    }
  }
  // The first row of each kind counted: the rows from the first on until each has been met, most
  // often a short way.
  std::vector<int64_t> first(kinds, -1);
  size_t left = size_t(std::count_if(total.begin(), total.end(), [](int64_t n) { return n != 0; }));
  for (int64_t row = 0; left != 0 && row < iRows; ++row) {
    int64_t& f = first[textKinds[texts[record(row)]]];
    if (f < 0) {
      f = row;
      --left;
    }
  }
  std::vector<TKindLine> lines;
  for (size_t k = 0; k < kinds; ++k)
    if (total[k] != 0)
      lines.push_back({TLogKindTable::TKindId(k), total[k], Store.DateTime(TRecordIndex(record(first[k]))),
                       Store.DateTime(TRecordIndex(record(last[k])))});
  return InOrder(Store.Kinds(), lines);
}

QString SummaryText(const std::vector<TLogSummaryLine>& Lines, const std::function<QString(double)>& Times) {
  QString out = QString::fromLatin1("Kind\tCount\tFirst\tLast\n");
  for (const TLogSummaryLine& l : Lines)
    out += l.FKind + u'\t' + QString::number(l.FCount) + u'\t' + Times(l.FFirst) + u'\t' + Times(l.FLast) + u'\n';
  return out;
}
