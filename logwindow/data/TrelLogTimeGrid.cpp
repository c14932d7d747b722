#include "TrelLogTimeGrid.h"

#include <algorithm>
#include <utility>

int64_t TLogTimeGrid::FirstFrom(double dMs) const {
  // Far outside any log's buckets it is the same as the edge: no bucket index overflows.
  constexpr double dFar = double(int64_t(1) << 50);
  const double j = std::ceil((dMs - double(FOrigin)) / double(Width()));
  return int64_t(std::clamp(j, -dFar, dFar));
}

void TLogBucketSums::Add(int64_t j) {
  if (j < 0) j = 0;
  const auto b = size_t(j);
  if (b + 1 > FSums.size()) FSums.resize(b + 1, FTotal);
  // Only an item before the last bucket moves the sums after it.
  for (size_t i = b + 1; i < FSums.size(); ++i) ++FSums[i];
  ++FTotal;
}

void TLogBucketSums::AddSorted(const std::vector<int64_t>& Buckets) {
  if (Buckets.empty()) return;
  const int64_t first = std::max<int64_t>(Buckets.front(), 0);
  if (first + 1 >= int64_t(FSums.size())) {
    for (const int64_t j : Buckets) Add(j);
    return;
  }
  if (size_t(Buckets.back()) + 1 > FSums.size()) FSums.resize(size_t(Buckets.back()) + 1, FTotal);
  size_t k = 0;
  for (auto j = size_t(first) + 1; j < FSums.size(); ++j) {
    while (k < Buckets.size() && Buckets[k] < int64_t(j)) ++k;
    FSums[j] += uint32_t(k);
  }
  FTotal += uint32_t(Buckets.size());
}

void TLogBucketSums::Assign(std::vector<uint32_t> Counts) {
  uint32_t sum = 0;
  for (uint32_t& c : Counts) sum += std::exchange(c, sum);
  FTotal = sum;
  // Trailing empty buckets say nothing Before does not.
  size_t n = Counts.size();
  while (n > 0 && Counts[n - 1] == FTotal) --n;
  Counts.resize(n);
  FSums = std::move(Counts);
}

void TLogBucketSums::Coarsen() {
  const size_t n = (FSums.size() + 1) / 2;
  for (size_t j = 0; j < n; ++j) FSums[j] = FSums[2 * j];
  FSums.resize(n);
}

void TLogBucketSums::Prepend(int64_t n) {
  if (n <= 0 || FTotal == 0) return;
  FSums.insert(FSums.begin(), size_t(n), 0u);
}
