/*
 * Sorts a log's matched rows into time buckets by category, so that a view can subtract sums
 * instead of visiting records. Update either takes in the appended rows (TakeAppended) or starts
 * over (Rebuild); both fill the lanes, the marks, the pairs and, where times go back, the order by
 * time. The lanes and the pairs follow one grid, so a change of its width or origin has to reach
 * both. The queries turn a position in time into a matched row, then a record, and read the store
 * through the rows kept by the last Update, so those rows must still be alive and unchanged.
 */
#include "TrelLogTimelineCounts.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

#include "TrelLogPairs.h"
#include "TrelLogRows.h"

namespace {
// The grid's buckets, at most: about one for every 8 records, from 4,096 to 262,144 (at most 13
// MiB of sums for twelve lanes and a class of pairs; less in a short log).
constexpr int64_t iFewestBuckets = 4096;
constexpr int64_t iMostBuckets = 262144;
}  // namespace

// 100,000 records give 12,501, rounded up to 16,384 buckets; 1,000 give 128, raised to 4,096. Both
// limits are powers of two, so the result is one too.
int64_t TLogTimelineCounts::MaxBucketsFor(int64_t iRecords) {
  return std::clamp<int64_t>(int64_t(std::bit_ceil(uint64_t(std::max<int64_t>(iRecords, 0)) / 8 + 1)), iFewestBuckets,
                             iMostBuckets);
}

// The width starts at 1 ms and doubles until the span fits. A day with 4,096 buckets allowed ends
// at a shift of 15: 86,400,000 >> 15 is 2,636, so 2,637 buckets of 32,768 ms, where a shift of 14
// would still need 5,274.
TLogTimeGrid TLogTimelineCounts::GridFor(int64_t iFirst, int64_t iLast, int64_t iRecords, int64_t& iMaxBuckets) {
  iMaxBuckets = MaxBucketsFor(iRecords);
  TLogTimeGrid grid;
  grid.FOrigin = iFirst;
  while (((iLast - iFirst) >> grid.FShift) + 1 > iMaxBuckets) ++grid.FShift;
  return grid;
}

// Assigning a fresh object gives the vectors' memory back, which clearing them would not.
void TLogTimelineCounts::Reset() { *this = TLogTimelineCounts(); }

void TLogTimelineCounts::Update(const TLogRows& Rows) {
  // A pass's first screen stands for its result only until the pass ends.
  if (Rows.Visible().ShowingFirstScreen()) return;
  // The order of the tests matters: TakeAppended reads through FRowsOf and adds to the old counts,
  // so it may run only once the rows, their version and the store's generation are known to be the
  // same.
  if (FRowsOf != &Rows || Rows.RowsVersion() != FRowsVersion || Rows.MessageList().Generation() != FStoreGeneration ||
      !TakeAppended(Rows))
    Rebuild(Rows);
}

TRecordIndex TLogTimelineCounts::RecordOfMatched(int32_t iMatched) const {
  return FRowsOf->Visible().RecordOf(TMatchedRow(iMatched));
}

int64_t TLogTimelineCounts::TimeOfMatched(int32_t iMatched) const {
  return TimelineMs(FRowsOf->MessageList().DateTime(RecordOfMatched(iMatched)));
}

// Record 130 is bit 2 of word 2. Growing by an eighth more than needed keeps a steadily appended
// log from reallocating at every new word.
void TLogTimelineCounts::Mark(TRecordIndex Record) {
  const auto r = size_t(Record.Value());
  if (r / 64 >= FMarks.size()) FMarks.resize(r / 64 + 1 + FMarks.size() / 8, 0);
  FMarks[r / 64] |= uint64_t(1) << (r % 64);
}

void TLogTimelineCounts::Rebuild(const TLogRows& Rows) {
  Reset();
  FRowsOf = &Rows;
  FRowsVersion = Rows.RowsVersion();
  const TMsgNotificationList& store = Rows.MessageList();
  FStoreGeneration = store.Generation();
  const TLogVisibleRows& v = Rows.Visible();
  FRowsTaken = v.RowCount();
  FStoreTaken = store.Count();
  const int32_t n = v.MatchedCount();
  FRecords = n;
  FBuiltFor = n;
  // With no records there is no grid to extend; FRecords stays 0, which makes TakeAppended ask for
  // a rebuild at the first matched row.
  if (n == 0) {
    FPairs.Reset(FGrid);
    return;
  }
  const TLogPairs& pairs = Rows.Pairs();
  // In the rows' order the times nearly always go forward: the first and the last bound them,
  // unless one lies outside, when they are found first.
  FFirstMs = TimeOfMatched(0);
  FLastMs = TimeOfMatched(n - 1);
  bool boolBounded = FFirstMs <= FLastMs;
  // The first pass trusts the end rows as bounds and gives up at the first time outside them; the
  // second measures every row, so it cannot fail. Rows at 10, 50, 30 have the trusted bounds 10
  // and 30, and the 50 forces the second pass.
  for (int pass = 0; pass < 2; ++pass) {
    if (!boolBounded) {
      FFirstMs = FLastMs = TimeOfMatched(0);
      for (int32_t m = 1; m < n; ++m) {
        const int64_t t = TimeOfMatched(m);
        FFirstMs = std::min(FFirstMs, t);
        FLastMs = std::max(FLastMs, t);
      }
    }
    FGrid = GridFor(FFirstMs, FLastMs, n, FMaxBuckets);
    // Assigned anew in each pass, so that marks from an abandoned first pass do not survive; the
    // counts and closed pairs are local to the pass for the same reason.
    FMarks.assign(size_t(store.Count()) / 64 + 1, 0);
    std::array<std::vector<uint32_t>, iNotificationCount> counts;
    const auto buckets = size_t(FGrid.BucketOf(FLastMs)) + 1;
    std::vector<TLogTimelinePair> closed;
    bool boolInOrder = true;
    int64_t previous = FFirstMs;
    const std::vector<int32_t>& rows = v.RowRecords();
    // A null list means every row is matched, and a matched row's number is then the row's own.
    const std::vector<int32_t>* matched = v.MatchedRows();
    const uint8_t* categories = store.Categories();
    boolBounded = true;
    for (int32_t m = 0; m < n && boolBounded; ++m) {
      const TRecordIndex record(rows[size_t(matched ? (*matched)[size_t(m)] : m)]);
      const int64_t t = TimelineMs(store.DateTime(record));
      if (t < FFirstMs || t > FLastMs) {
        boolBounded = false;
        break;
      }
      boolInOrder = boolInOrder && t >= previous;
      previous = t;
      const uint8_t c = categories[record.Value()];
      if (c >= iNotificationCount) continue;
      std::vector<uint32_t>& lane = counts[c];
      // A category without records never gets a lane, so it costs no memory.
      if (lane.empty()) lane.resize(buckets, 0);
      ++lane[size_t(FGrid.BucketOf(t))];
      Mark(record);
      // A pair is drawn when both its rows are: its begin was counted before its end.
      const TRecordIndex begin = pairs.Partner(record);
      if (begin.Valid() && begin < record && Marked(begin))
        closed.push_back({TimelineMs(store.DateTime(begin)), t, begin, record, store.NotificationType(begin)});
    }
    if (!boolBounded) continue;
    for (int c = 0; c < iNotificationCount; ++c) FLanes[size_t(c)].Assign(std::move(counts[size_t(c)]));
    if (!boolInOrder) {
      // Times that go back somewhere (a clock set back, a log merged from elsewhere): the order by
      // time is kept beside the rows.
      std::vector<std::pair<int64_t, int32_t>> keyed(static_cast<size_t>(n));
      for (int32_t m = 0; m < n; ++m) keyed[size_t(m)] = {TimeOfMatched(m), m};
      // Equal times fall back to the row number, so records of the same millisecond keep the rows'
      // order.
      std::sort(keyed.begin(), keyed.end());
      FOrder.resize(size_t(n));
      for (size_t i = 0; i < keyed.size(); ++i) FOrder[i] = keyed[i].second;
    }
    // The pairs take the grid before they are built, since their classes and sums depend on its
    // width and origin. The open ones come last: they need the final marks and last time.
    FPairs.Reset(FGrid);
    FPairs.Build(std::move(closed));
    RefreshOpenPairs();
    return;
  }
}

// Returns false only before any lane, mark or pair has taken a new row, and Rebuild then starts
// from nothing.
bool TLogTimelineCounts::TakeAppended(const TLogRows& Rows) {
  const TLogVisibleRows& v = Rows.Visible();
  const int32_t n = v.MatchedCount();
  if (v.RowCount() < FRowsTaken || n < FRecords) return false;
  // A record that got no row may still end a pair that was open.
  const qsizetype stored = Rows.MessageList().Count();
  if (std::exchange(FStoreTaken, stored) != stored) RefreshOpenPairs();
  if (v.RowCount() == FRowsTaken) return true;
  FRowsTaken = v.RowCount();
  // Rows were appended but none matched. Further on, a grid made for 10,000 records (4,096
  // buckets) is given up at 40,001, which may have 8,192.
  if (n == FRecords) return true;
  // A log grown well past the grid made for it gets a finer one.
  if (FRecords == 0 || (n > 4 * FBuiltFor && MaxBucketsFor(n) > FMaxBuckets)) return false;
  const TLogPairs& pairs = Rows.Pairs();
  const TMsgNotificationList& store = Rows.MessageList();
  std::vector<TItem> items;
  items.reserve(size_t(n - FRecords));
  // Once an order by time is kept, even rows that go forward must be merged into it, so the quick
  // path is closed until the next rebuild.
  bool boolInOrder = FOrder.empty() && FRecords > 0;
  int64_t previous = FLastMs;
  for (auto m = int32_t(FRecords); m < n; ++m) {
    const TRecordIndex record = RecordOfMatched(m);
    const uint8_t c = store.Categories()[record.Value()];
    const int64_t t = TimelineMs(store.DateTime(record));
    boolInOrder = boolInOrder && t >= previous;
    previous = t;
    if (c < iNotificationCount) items.push_back({t, m, c});
  }
  if (!boolInOrder) {
    // Earlier than the grid's first bucket: empty buckets in front of it.
    int64_t first = FFirstMs, last = FLastMs;
    for (const TItem& i : items) first = std::min(first, i.FMs), last = std::max(last, i.FMs);
    if (first < FGrid.FOrigin) {
      // Rounded up to whole buckets, so that the old bucket edges stay edges. With the origin at
      // 1000, a width of 16 and a first time of 990, k is 1 and the origin becomes 984.
      const int64_t k = (FGrid.FOrigin - first + FGrid.Width() - 1) >> FGrid.FShift;
      for (TLogBucketSums& lane : FLanes) lane.Prepend(k);
      FPairs.Prepend(k);
      FGrid.FOrigin -= k << FGrid.FShift;
    }
    // After the buckets in front, because they push up the index of every later time, and even an
    // unchanged last time may now lie past the limit.
    Reach(last);
    // AddSorted needs its buckets in increasing order, and the merge below needs the items by
    // time.
    std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) { return a.FMs < b.FMs; });
    std::array<std::vector<int64_t>, iNotificationCount> buckets;
    for (const TItem& i : items) buckets[i.FCategory].push_back(FGrid.BucketOf(i.FMs));
    for (int c = 0; c < iNotificationCount; ++c) FLanes[size_t(c)].AddSorted(buckets[size_t(c)]);
    // The order by time, with the new records merged into it.
    if (FOrder.empty()) {
      FOrder.resize(size_t(FRecords));
      std::iota(FOrder.begin(), FOrder.end(), 0);
    }
    std::vector<int32_t> order;
    order.reserve(FOrder.size() + items.size());
    size_t k = 0;
    // An old record goes before a new one of the same time, which matches the tie by row number in
    // Rebuild.
    for (const int32_t m : FOrder) {
      const int64_t t = TimeOfMatched(m);
      while (k < items.size() && items[k].FMs < t) order.push_back(items[k++].FMatched);
      order.push_back(m);
    }
    while (k < items.size()) order.push_back(items[k++].FMatched);
    FOrder = std::move(order);
    FFirstMs = first;
    FLastMs = last;
    // Back in the rows' order for the pairs: a begin must be marked before its end is looked at,
    // or the pair is missed.
    std::sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) { return a.FMatched < b.FMatched; });
  }
  for (const TItem& i : items) {
    if (boolInOrder) {
      // The grid is widened before the bucket is computed, as Reach changes the bucket numbers.
      Reach(i.FMs);
      FLanes[i.FCategory].Add(FGrid.BucketOf(i.FMs));
      FLastMs = i.FMs;
    }
    const TRecordIndex record = RecordOfMatched(i.FMatched);
    Mark(record);
    const TRecordIndex begin = pairs.Partner(record);
    if (begin.Valid() && begin < record && Marked(begin))
      FPairs.Insert({TimelineMs(store.DateTime(begin)), i.FMs, begin, record, store.NotificationType(begin)});
  }
  FRecords = n;
  RefreshOpenPairs();
  return true;
}

// Each doubling halves the bucket numbers: with 4,096 allowed, bucket 5,000 becomes 2,500. The
// pairs hold their own copy of the grid, so they are coarsened in the same step.
void TLogTimelineCounts::Reach(int64_t iMs) {
  while (FGrid.BucketOf(iMs) >= FMaxBuckets) {
    ++FGrid.FShift;
    for (TLogBucketSums& lane : FLanes) lane.Coarsen();
    FPairs.Coarsen();
  }
}

// Replaces the whole open list. An open pair has no end record and is drawn up to FLastMs, so this
// has to run again whenever that time or the marks change.
void TLogTimelineCounts::RefreshOpenPairs() {
  std::vector<TLogTimelinePair> open;
  if (FRowsOf && FRecords > 0) {
    const TMsgNotificationList& store = FRowsOf->MessageList();
    for (const TRecordIndex b : FRowsOf->Pairs().RunningBegins(store))
      if (Marked(b))
        open.push_back({TimelineMs(store.DateTime(b)), FLastMs, b, TRecordIndex(), store.NotificationType(b)});
  }
  FPairs.SetOpen(std::move(open));
}

TLogTimelineCounts::TLaneCounts TLogTimelineCounts::CountsIn(int64_t iFrom, int64_t iTo) const {
  TLaneCounts out{};
  // Limiting the range to the counted times leaves the result as it is and keeps the bucket
  // arithmetic at or after the origin.
  iFrom = std::max(iFrom, FFirstMs);
  iTo = std::min(iTo, FLastMs);
  if (IsEmpty() || iFrom > iTo) return out;
  // The records of [iFrom, iTo] one by one, by their positions in time.
  auto count = [&](int64_t iA, int64_t iB) {
    const TMsgNotificationList& store = FRowsOf->MessageList();
    for (int64_t p = FirstFrom(iA), end = FirstFrom(iB + 1); p < end; ++p) {
      const uint8_t c = store.Categories()[RecordAt(p).Value()];
      if (c < iNotificationCount) ++out[c];
    }
  };
  // The whole buckets inside from their sums, the pieces of buckets at either end one by one.
  const int64_t first = FGrid.FirstFrom(double(iFrom));
  const int64_t last = (iTo + 1 - FGrid.FOrigin) >> FGrid.FShift;  // the first bucket not wholly inside
  if (first >= last) {
    count(iFrom, iTo);
    return out;
  }
  for (int c = 0; c < iNotificationCount; ++c)
    out[size_t(c)] = FLanes[size_t(c)].Before(last) - FLanes[size_t(c)].Before(first);
  count(iFrom, FGrid.Start(first) - 1);
  count(FGrid.Start(last), iTo);
  return out;
}

void TLogTimelineCounts::Columns(double dFrom, double dTo, int iWidth, TColumns& Out) const {
  // Clearing keeps the lanes' capacity, so a TColumns used again for the next paint need not
  // allocate.
  for (std::vector<uint32_t>& lane : Out.FLanes) lane.clear();
  Out.FMost = 0;
  Out.FFromRecords = false;
  if (IsEmpty() || iWidth <= 0 || !(dTo > dFrom)) return;
  const double px = (dTo - dFrom) / iWidth;
  if (px >= double(FGrid.Width())) {
    // A column's records are those of the buckets that begin in it.
    std::vector<int64_t> edges(size_t(iWidth) + 1);
    // Neighbouring columns share an edge, so no bucket is counted twice. With 20 ms a column,
    // buckets of 16 ms and both starting at 0, the edges are 0, 2, 3: column 0 takes buckets 0 and
    // 1, column 1 takes bucket 2.
    for (int x = 0; x <= iWidth; ++x) edges[size_t(x)] = FGrid.FirstFrom(dFrom + x * px);
    for (int c = 0; c < iNotificationCount; ++c) {
      const TLogBucketSums& sums = FLanes[size_t(c)];
      uint32_t before = sums.Before(edges.front());
      if (sums.IsEmpty() || before == sums.Before(edges.back())) continue;
      std::vector<uint32_t>& lane = Out.FLanes[size_t(c)];
      lane.resize(size_t(iWidth));
      for (int x = 0; x < iWidth; ++x) {
        const uint32_t next = sums.Before(edges[size_t(x) + 1]);
        lane[size_t(x)] = next - before;
        Out.FMost = std::max(Out.FMost, next - before);
        before = next;
      }
    }
    return;
  }
  // Finer than a bucket: the records in the view, each in its column.
  Out.FFromRecords = true;
  const TMsgNotificationList& store = FRowsOf->MessageList();
  // Times are whole milliseconds, so rounding both ends up keeps the range half open: a record at
  // dFrom is in, one at dTo is out.
  const auto from = int64_t(std::max(std::ceil(dFrom), double(FFirstMs)));
  const auto to = int64_t(std::min(std::ceil(dTo), double(FLastMs) + 1));
  for (int64_t p = FirstFrom(from), end = FirstFrom(to); p < end; ++p) {
    const TRecordIndex record = RecordAt(p);
    const uint8_t c = store.Categories()[record.Value()];
    if (c >= iNotificationCount) continue;
    std::vector<uint32_t>& lane = Out.FLanes[c];
    if (lane.empty()) lane.resize(size_t(iWidth), 0);
    // The division can round a time just below dTo up to iWidth, hence the clamp.
    const int x = std::clamp(int((double(TimeAt(p)) - dFrom) / px), 0, iWidth - 1);
    Out.FMost = std::max(Out.FMost, ++lane[size_t(x)]);
  }
}

// The position must lie in 0 to FRecords - 1; it is not checked here.
TMatchedRow TLogTimelineCounts::MatchedAt(int64_t iPos) const {
  return TMatchedRow(FOrder.empty() ? int32_t(iPos) : FOrder[size_t(iPos)]);
}

TRecordIndex TLogTimelineCounts::RecordAt(int64_t iPos) const { return RecordOfMatched(MatchedAt(iPos).Value()); }

int64_t TLogTimelineCounts::TimeAt(int64_t iPos) const { return TimeOfMatched(MatchedAt(iPos).Value()); }

// A binary search that relies on positions being in time order. For times 10, 20, 20, 30 it gives
// 1 for 20 and 3 for 21; past the last time it gives FRecords, which is no valid position.
int64_t TLogTimelineCounts::FirstFrom(int64_t iMs) const {
  int64_t lo = 0, hi = FRecords;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (TimeAt(mid) < iMs) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

TMatchedRow TLogTimelineCounts::Nearest(double dMs) const {
  if (IsEmpty()) return TMatchedRow();
  // Clamped for the search only, so a time outside the log finds its nearer end. Between 100 and
  // 200, a dMs of 150 is equally far from both and the earlier one wins.
  const int64_t after = FirstFrom(int64_t(std::ceil(std::clamp(dMs, double(FFirstMs), double(FLastMs)))));
  if (after >= FRecords) return MatchedAt(FRecords - 1);
  if (after == 0) return MatchedAt(0);
  const bool before = dMs - double(TimeAt(after - 1)) <= double(TimeAt(after)) - dMs;
  return MatchedAt(before ? after - 1 : after);
}

// Counts what the vectors have reserved, not just what they use, and leaves out the object itself.
size_t TLogTimelineCounts::MemoryUsage() const {
  size_t n = FOrder.capacity() * sizeof(int32_t) + FMarks.capacity() * sizeof(uint64_t) + FPairs.MemoryUsage();
  for (const TLogBucketSums& lane : FLanes) n += lane.MemoryUsage();
  return n;
}
