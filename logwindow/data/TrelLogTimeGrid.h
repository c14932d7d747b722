// The timeline's grid of time buckets and the running sums kept over it (TLogBucketSums): how many
// items lie in the buckets before each one, so that the items of any run of buckets, a pixel's or a
// view's, are one subtraction, whatever their number. Times are whole milliseconds since 30 Dec
// 1899, as the date column shows them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// A record's time in the timeline: its millisecond, rounded as the date column rounds it.
inline int64_t TimelineMs(double dtDays) {
  const double ms = dtDays * 86400000.0;
  // A time no log holds (not finite, or beyond any calendar) is put at the epoch's edge, so that
  // no arithmetic on it overflows.
  if (!(std::fabs(ms) < 1e15)) return ms > 0 ? int64_t(1e15) : -int64_t(1e15);
  return std::llround(ms);
}
inline double TimelineDays(double dMs) { return dMs / 86400000.0; }

// Bucket j holds the milliseconds [FOrigin + j * Width(), FOrigin + (j + 1) * Width()).
struct TLogTimeGrid {
  int64_t FOrigin = 0;
  int FShift = 0;
  int64_t Width() const { return int64_t(1) << FShift; }
  // For a time at or after the origin.
  int64_t BucketOf(int64_t iMs) const { return (iMs - FOrigin) >> FShift; }
  int64_t Start(int64_t j) const { return FOrigin + (j << FShift); }
  // The first bucket that starts at or after the time (fractions of a millisecond allowed).
  int64_t FirstFrom(double dMs) const;
  bool operator==(const TLogTimeGrid&) const = default;
};

// Running sums of items by bucket. Cheapest where items come in time order: an item in the last
// bucket or after it costs a step, one before it a step for every bucket after its own.
class TLogBucketSums {
 public:
  // How many items lie in the buckets before j (every item for j past the last bucket).
  uint32_t Before(int64_t j) const {
    if (j <= 0) return 0;
    return j < int64_t(FSums.size()) ? FSums[size_t(j)] : FTotal;
  }
  uint32_t Total() const { return FTotal; }
  bool IsEmpty() const { return FTotal == 0; }
  void Add(int64_t j);
  // Items in buckets given in increasing order: one sweep from the first.
  void AddSorted(const std::vector<int64_t>& Buckets);
  // From a count of items a bucket (Counts[j] items in bucket j): the sums made in place.
  void Assign(std::vector<uint32_t> Counts);
  // Every two buckets become one (the grid's width doubled).
  void Coarsen();
  // n empty buckets in front (the grid's origin moved earlier).
  void Prepend(int64_t n);
  void Clear() {
    FSums = {};
    FTotal = 0;
  }
  size_t MemoryUsage() const { return FSums.capacity() * sizeof(uint32_t); }

 private:
  std::vector<uint32_t> FSums;  // FSums[j]: the items in buckets before j, up to the last bucket with any
  uint32_t FTotal = 0;
};
