#include "TrelLogSummary.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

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

// A line's place while sorting: its key at the depth reached, its kind in Latin-1 (null when it
// is not) and the line.
struct TSortItem {
  uint64_t FKey;
  const char* FText;
  size_t FLength;
  uint32_t FLine;
};

// Sorts Items by their keys, a byte at a time from the lowest (a radix sort), skipping the bytes
// every key shares; Spare is as long as Items.
void RadixSort(TSortItem* Items, TSortItem* Spare, size_t n) {
  uint64_t all = ~uint64_t(0), any = 0;
  for (size_t i = 0; i < n; ++i) {
    all &= Items[i].FKey;
    any |= Items[i].FKey;
  }
  const uint64_t varies = all ^ any;
  TSortItem *from = Items, *to = Spare;
  for (unsigned shift = 0; shift < 64; shift += 8) {
    if (((varies >> shift) & 0xFF) == 0) continue;
    size_t at[256] = {};
    for (size_t i = 0; i < n; ++i) ++at[(from[i].FKey >> shift) & 0xFF];
    size_t sum = 0;
    for (size_t& a : at) sum += std::exchange(a, sum);
    for (size_t i = 0; i < n; ++i) to[at[(from[i].FKey >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != Items) std::copy(from, from + n, Items);
}

// Two kinds in Latin-1 alike in their first iDepth bytes, by their bytes (as their UTF-16 units
// would compare: each is below 256).
bool KindLess(const TSortItem& a, const TSortItem& b, size_t iDepth) {
  const size_t n = std::min(a.FLength, b.FLength);
  const int c = std::memcmp(a.FText + iDepth, b.FText + iDepth, n - iDepth);
  return c != 0 ? c < 0 : a.FLength < b.FLength;
}

// The 8 bytes of a kind from iDepth on, as a number that sorts as they do (0 past the end).
uint64_t Chunk(const TSortItem& Item, size_t iDepth) {
  uint64_t k = 0;
  if (Item.FLength >= iDepth + 8) {
    std::memcpy(&k, Item.FText + iDepth, 8);
    return qFromBigEndian(k);
  }
  for (size_t i = iDepth; i < iDepth + 8; ++i) k = k << 8 | (i < Item.FLength ? uint8_t(Item.FText[i]) : 0u);
  return k;
}

// Sorts the items by their lines' kinds, which are alike in their first iDepth bytes: eight
// bytes at a time, each run of items alike in them sorted by the next eight, so that kinds that
// share a long start are not compared from their first byte again and again.
void SortByKind(TSortItem* Items, TSortItem* Spare, size_t n, size_t iDepth) {
  while (n > 1) {
    if (n < 64) {
      std::sort(Items, Items + n, [&](const TSortItem& a, const TSortItem& b) { return KindLess(a, b, iDepth); });
      return;
    }
    for (size_t i = 0; i < n; ++i) Items[i].FKey = Chunk(Items[i], iDepth);
    RadixSort(Items, Spare, n);
    // Within a run of one chunk, the kinds that end in it first (shorter first: each is the
    // start of the longer), then those that go on, sorted by what follows.
    size_t runs = 0, lastFrom = 0, lastTo = 0;
    for (size_t from = 0; from < n;) {
      size_t to = from + 1;
      while (to < n && Items[to].FKey == Items[from].FKey) ++to;
      if (to - from == 1) {
        from = to;
        continue;
      }
      const size_t end = iDepth + 8;
      TSortItem* goOn = std::partition(Items + from, Items + to, [&](const TSortItem& i) { return i.FLength <= end; });
      std::sort(Items + from, goOn, [&](const TSortItem& a, const TSortItem& b) { return a.FLength < b.FLength; });
      const size_t on = size_t(goOn - Items);
      if (to - on > 1) {
        if (runs++ > 0) SortByKind(Items + lastFrom, Spare + lastFrom, lastTo - lastFrom, end);
        lastFrom = on;
        lastTo = to;
      }
      from = to;
    }
    if (runs == 0) return;
    // The last run without a call of its own.
    Items += lastFrom;
    Spare += lastFrom;
    n = lastTo - lastFrom;
    iDepth += 8;
  }
}

// The lines in the order shown: the most frequent first, then by kind. Kinds in Latin-1 are
// sorted by their bytes; a run of one count holding a kind that is not is sorted by the kinds'
// texts. A text is made for each line once, in order.
std::vector<TLogSummaryLine> InOrder(const TLogKindTable& Kinds, std::vector<TKindLine>& Lines) {
  const size_t n = Lines.size();
  std::vector<TSortItem> items(n), spare(n);
  for (size_t i = 0; i < n; ++i) {
    TSortItem& item = items[i];
    item = {~uint64_t(Lines[i].FCount), nullptr, 0, uint32_t(i)};
    if (!Kinds.Latin1Kind(Lines[i].FKind, item.FText, item.FLength)) item.FText = nullptr;
  }
  RadixSort(items.data(), spare.data(), n);
  for (size_t from = 0; from < n;) {
    size_t to = from + 1;
    bool allLatin1 = items[from].FText != nullptr;
    while (to < n && items[to].FKey == items[from].FKey) allLatin1 = allLatin1 && items[to++].FText != nullptr;
    if (allLatin1) {
      SortByKind(items.data() + from, spare.data() + from, to - from, 0);
    } else {
      std::sort(items.begin() + ptrdiff_t(from), items.begin() + ptrdiff_t(to),
                [&](const TSortItem& a, const TSortItem& b) {
                  return Kinds.Kind(Lines[a.FLine].FKind) < Kinds.Kind(Lines[b.FLine].FKind);
                });
    }
    from = to;
  }
  // The texts made on the threads there are for many lines (each one an allocation of its own).
  std::vector<TLogSummaryLine> out(n);
  constexpr int64_t iPiece = 1 << 13;
  const int64_t pieces = (int64_t(n) + iPiece - 1) / iPiece;
  ParallelFor(pieces, pieces > 4 ? 0u : 1u, [&](int64_t p, unsigned) {
    for (size_t r = size_t(p * iPiece), e = std::min(n, size_t((p + 1) * iPiece)); r < e; ++r) {
      const TSortItem& item = items[r];
      const TKindLine& l = Lines[item.FLine];
      // From the kind's Latin-1 bytes where it has them: half as many to read.
      out[r] = {item.FText ? QString::fromLatin1(item.FText, qsizetype(item.FLength)) : Kinds.Kind(l.FKind).toString(),
                l.FCount, l.FFirst, l.FLast};
    }
  });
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
