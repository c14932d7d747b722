/*
 * Sorts line hashes and looks them up by their top bits. Both the sort and the bag size their
 * buckets with BucketBits and build offsets by counting and a running sum. The bag expects its
 * array already sorted, since its offsets index straight into it.
 */
#include "TrelLogHashBag.h"

#include <algorithm>
#include <bit>

namespace {
// About four hashes a bucket: the directory costs a byte a hash, a lookup touches one cache line.
unsigned BucketBits(size_t n) {
  if (n < 64) return 0;
  return std::min(24u, unsigned(std::bit_width(n / 4) - 1));
}
}  // namespace

void TLogHashes::Sort(std::vector<uint64_t>& Hashes) {
  const size_t n = Hashes.size();
  const unsigned bits = BucketBits(n);
  // Reached below 1024 hashes (1024 / 4 = 256 gives 8 bits); it also keeps the shift below 64, as
  // a shift by 64 is undefined.
  if (bits < 8) {
    std::sort(Hashes.begin(), Hashes.end());
    return;
  }
  const unsigned shift = 64 - bits;
  std::vector<uint32_t> starts((size_t(1) << bits) + 1, 0);
  // Counted one slot up, so the running sum leaves starts[b] at bucket b's first place and the
  // last entry at n.
  for (uint64_t h : Hashes) ++starts[(h >> shift) + 1];
  for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  std::vector<uint64_t> out(n);
  {
    // A copy advances, because the sorts below still need the starts.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (uint64_t h : Hashes) out[next[h >> shift]++] = h;
  }
  // Each bucket holds a few hashes, unless a line repeats many times: insertion sort for the few.
  for (size_t b = 0; b + 1 < starts.size(); ++b) {
    uint64_t* first = out.data() + starts[b];
    uint64_t* last = out.data() + starts[b + 1];
    if (last - first > 24) {
      std::sort(first, last);
      continue;
    }
    for (uint64_t* i = first + (first != last); i < last; ++i) {
      const uint64_t v = *i;
      uint64_t* j = i;
      for (; j > first && *(j - 1) > v; --j) *j = *(j - 1);
      *j = v;
    }
  }
  Hashes = std::move(out);
}

std::vector<uint64_t> TLogHashes::UnionOf(std::vector<uint64_t> a, std::vector<uint64_t> b) {
  Sort(a);
  Sort(b);
  std::vector<uint64_t> out;
  out.reserve(std::max(a.size(), b.size()));
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

THashBag::THashBag(const std::vector<uint64_t>& Sorted) : FHashes(Sorted), FTaken(Sorted.size(), 0) {
  const unsigned bits = BucketBits(Sorted.size());
  FShift = 64 - bits;
  FDirectory.assign((size_t(1) << bits) + 1, 0);
  // FShift is 64 here, so the one bucket is set without shifting.
  if (bits == 0) {
    FDirectory[1] = uint32_t(Sorted.size());
    return;
  }
  for (uint64_t h : Sorted) ++FDirectory[(h >> FShift) + 1];
  for (size_t b = 1; b < FDirectory.size(); ++b) FDirectory[b] += FDirectory[b - 1];
}

bool THashBag::Take(uint64_t h) {
  const size_t b = Bucket(h);
  const auto begin = FHashes.begin() + FDirectory[b];
  const auto end = FHashes.begin() + FDirectory[b + 1];
  const auto it = std::lower_bound(begin, end, h);
  if (it == end || *it != h) return false;
  const size_t first = size_t(it - FHashes.begin());
  const size_t next = first + FTaken[first];
  // With 5, 5, 9 a third Take(5) looks at place 2, finds 9 and fails.
  if (next >= FHashes.size() || FHashes[next] != h) return false;
  ++FTaken[first];
  return true;
}
