#include "TrelLogTimelinePairs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <utility>

namespace {
bool BeginsBefore(const TLogTimelinePair& a, const TLogTimelinePair& b) { return a.FBegin < b.FBegin; }

// The running sums of the begins of pairs sorted by begin.
void SumBegins(const std::vector<TLogTimelinePair>& Pairs, const TLogTimeGrid& Grid, TLogBucketSums& Out) {
  if (Pairs.empty()) {
    Out.Clear();
    return;
  }
  std::vector<uint32_t> counts(size_t(Grid.BucketOf(Pairs.back().FBegin)) + 1, 0u);
  for (const TLogTimelinePair& p : Pairs) ++counts[size_t(Grid.BucketOf(p.FBegin))];
  Out.Assign(std::move(counts));
}

// The first of the pairs (sorted by begin) that begins at or after dMs.
size_t FirstBeginningFrom(const std::vector<TLogTimelinePair>& Pairs, double dMs) {
  return size_t(std::partition_point(Pairs.begin(), Pairs.end(),
                                     [dMs](const TLogTimelinePair& p) { return double(p.FBegin) < dMs; }) -
                Pairs.begin());
}
}  // namespace

int TLogTimelinePairs::ClassOf(const TLogTimelinePair& Pair) const {
  const uint64_t d = Pair.FEnd > Pair.FBegin ? uint64_t(Pair.FEnd - Pair.FBegin) : 0;
  const int c = d <= 1 ? 0 : 64 - std::countl_zero(d - 1);
  return std::clamp(c, FGrid.FShift, 62);
}

void TLogTimelinePairs::Reset(const TLogTimeGrid& Grid) {
  for (TClass& c : FClasses) {
    c.FPairs = {};
    c.FBegins.Clear();
  }
  FGrid = Grid;
  FClosed = 0;
  FOpen = {};
}

void TLogTimelinePairs::Build(std::vector<TLogTimelinePair> Pairs) {
  for (const TLogTimelinePair& p : Pairs) FClasses[size_t(ClassOf(p))].FPairs.push_back(p);
  FClosed += int64_t(Pairs.size());
  for (TClass& c : FClasses) {
    if (c.FPairs.empty()) continue;
    std::stable_sort(c.FPairs.begin(), c.FPairs.end(), BeginsBefore);
    SumBegins(c.FPairs, FGrid, c.FBegins);
  }
}

void TLogTimelinePairs::Insert(const TLogTimelinePair& Pair) {
  TClass& c = FClasses[size_t(ClassOf(Pair))];
  // Pairs end in time order, and most begin after the pairs already kept: the place is near the end.
  c.FPairs.insert(std::upper_bound(c.FPairs.begin(), c.FPairs.end(), Pair, BeginsBefore), Pair);
  c.FBegins.Add(FGrid.BucketOf(Pair.FBegin));
  ++FClosed;
}

void TLogTimelinePairs::SetOpen(std::vector<TLogTimelinePair> Open) {
  // In record order, which is the order of time but where the clock was set back.
  if (!std::is_sorted(Open.begin(), Open.end(), BeginsBefore)) std::stable_sort(Open.begin(), Open.end(), BeginsBefore);
  FOpen = std::move(Open);
}

void TLogTimelinePairs::Coarsen() {
  ++FGrid.FShift;
  for (TClass& c : FClasses) c.FBegins.Coarsen();
  // The class below the new width joins the one at it: no class is shorter than a bucket.
  TClass& below = FClasses[size_t(FGrid.FShift - 1)];
  if (below.FPairs.empty()) return;
  TClass& at = FClasses[size_t(FGrid.FShift)];
  std::vector<TLogTimelinePair> merged;
  merged.reserve(below.FPairs.size() + at.FPairs.size());
  std::merge(at.FPairs.begin(), at.FPairs.end(), below.FPairs.begin(), below.FPairs.end(), std::back_inserter(merged),
             BeginsBefore);
  at.FPairs = std::move(merged);
  below.FPairs = {};
  below.FBegins.Clear();
  SumBegins(at.FPairs, FGrid, at.FBegins);
}

void TLogTimelinePairs::Prepend(int64_t n) {
  if (n <= 0) return;
  FGrid.FOrigin -= n << FGrid.FShift;
  for (TClass& c : FClasses) c.FBegins.Prepend(n);
}

int64_t TLogTimelinePairs::CountIn(int64_t iFrom, int64_t iTo) const {
  if (iFrom > iTo) return 0;
  int64_t n = 0;
  for (size_t c = 0; c < FClasses.size(); ++c) {
    const std::vector<TLogTimelinePair>& pairs = FClasses[c].FPairs;
    if (pairs.empty()) continue;
    // Those that begin in it, and those that begin before it no longer ago than their class allows and
    // end in it or after it.
    const size_t from = FirstBeginningFrom(pairs, double(iFrom));
    n += int64_t(FirstBeginningFrom(pairs, double(iTo) + 0.5) - from);
    const double earliest = double(iFrom) - std::ldexp(1.0, int(c));
    for (size_t i = FirstBeginningFrom(pairs, earliest); i < from; ++i) n += pairs[i].FEnd >= iFrom;
  }
  // The open ones, by begin, all end at the newest record.
  if (!FOpen.empty() && FOpen.front().FEnd >= iFrom) n += int64_t(FirstBeginningFrom(FOpen, double(iTo) + 0.5));
  return n;
}

void TLogTimelinePairs::Layout(double dFrom, double dTo, int iWidth, TLayout& Out) const {
  Out.FBars.clear();
  Out.FMore.clear();
  const double px = iWidth > 0 ? (dTo - dFrom) / iWidth : 0;
  if (!(px > 0) || Count() == 0) return;
  auto column = [&](int64_t iMs) {
    return int(std::clamp(std::floor((double(iMs) - dFrom) / px), -1.0, double(iWidth)));
  };
  // The closed pairs longer than a pixel that overlap the view, one by one.
  std::vector<TLogTimelinePair> longer;
  for (size_t c = 0; c < FClasses.size(); ++c) {
    const std::vector<TLogTimelinePair>& pairs = FClasses[c].FPairs;
    const double length = std::ldexp(1.0, int(c));
    if (pairs.empty() || length <= px) continue;
    for (size_t i = FirstBeginningFrom(pairs, dFrom - length), end = FirstBeginningFrom(pairs, dTo); i < end; ++i)
      if (double(pairs[i].FEnd) >= dFrom) longer.push_back(pairs[i]);
  }
  auto before = [](const TLogTimelinePair& a, const TLogTimelinePair& b) {
    return a.FBegin != b.FBegin ? a.FBegin < b.FBegin : a.FEnd > b.FEnd;
  };
  std::stable_sort(longer.begin(), longer.end(), before);
  // The open pairs (by begin) all reach the newest record: once iLevels of them hold a level, every
  // later one finds none, so that a log of many begins never ended is laid out without a sort.
  const size_t openEnd = FOpen.empty() || double(FOpen.front().FEnd) < dFrom ? 0 : FirstBeginningFrom(FOpen, dTo);
  std::vector<uint8_t> taken(size_t(iWidth), 0);  // a bit a level
  std::vector<int64_t> more(size_t(iWidth), 0);
  std::array<int, iLevels> busyTo;
  busyTo.fill(-2);
  int openPlaced = 0;
  for (size_t c = 0, o = 0; c < longer.size() || o < openEnd;) {
    const bool open = o < openEnd && (c == longer.size() || !before(longer[c], FOpen[o]));
    if (open && openPlaced == iLevels) {
      for (; o < openEnd; ++o) ++more[size_t(std::clamp(column(FOpen[o].FBegin), 0, iWidth - 1))];
      continue;
    }
    const TLogTimelinePair& p = open ? FOpen[o++] : longer[c++];
    const int from = std::clamp(column(p.FBegin), 0, iWidth - 1);
    const int to = std::clamp(column(p.FEnd), from, iWidth - 1);
    int level = 0;
    while (level < iLevels && busyTo[size_t(level)] >= from) ++level;
    if (level == iLevels) {
      ++more[size_t(from)];
      continue;
    }
    openPlaced += open;
    busyTo[size_t(level)] = to;
    for (int x = from; x <= to; ++x) taken[size_t(x)] |= uint8_t(1u << level);
    Out.FBars.push_back({from, to, level, p});
  }
  // The pairs no longer than a pixel, by their begins' buckets: a pixel's are the next in their
  // class's order.
  std::vector<int64_t> edges;
  for (size_t c = 0; c < FClasses.size(); ++c) {
    const TClass& k = FClasses[c];
    if (k.FPairs.empty() || std::ldexp(1.0, int(c)) > px) continue;
    if (edges.empty()) {
      edges.resize(size_t(iWidth) + 1);
      for (int x = 0; x <= iWidth; ++x) edges[size_t(x)] = FGrid.FirstFrom(dFrom + x * px);
    }
    if (k.FBegins.Before(edges.front()) == k.FBegins.Before(edges.back())) continue;
    uint32_t first = k.FBegins.Before(edges[0]);
    for (int x = 0; x < iWidth; ++x) {
      const uint32_t last = k.FBegins.Before(edges[size_t(x) + 1]);
      for (uint32_t i = first; i < last; ++i) {
        const unsigned freeLevels = ~unsigned(taken[size_t(x)]) & ((1u << iLevels) - 1);
        if (freeLevels == 0) {
          more[size_t(x)] += int64_t(last - i);
          break;
        }
        const int level = std::countr_zero(freeLevels);
        taken[size_t(x)] |= uint8_t(1u << level);
        Out.FBars.push_back({x, x, level, k.FPairs[i]});
      }
      first = last;
    }
  }
  for (int x = 0; x < iWidth; ++x)
    if (more[size_t(x)] > 0) Out.FMore.emplace_back(x, more[size_t(x)]);
}

size_t TLogTimelinePairs::MemoryUsage() const {
  size_t n = FOpen.capacity() * sizeof(TLogTimelinePair);
  for (const TClass& c : FClasses) n += c.FPairs.capacity() * sizeof(TLogTimelinePair) + c.FBegins.MemoryUsage();
  return n;
}
