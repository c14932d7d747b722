// The multisets of line hashes a merge compares: the lines this instance last read or wrote, the
// lines in the file now. A hash is uniform over its 64 bits, so its top bits place it: a sort is
// one counting pass and small sorts per bucket, and a lookup reads a directory entry and a few
// neighbours instead of searching the whole array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TLogHashes {
// Sorts in increasing order, as std::sort would.
void Sort(std::vector<uint64_t>& Hashes);
// The union of two multisets: each hash as often as in the one that has it more often. Sorted.
std::vector<uint64_t> UnionOf(std::vector<uint64_t> a, std::vector<uint64_t> b);
}  // namespace TLogHashes

// A multiset of hashes over a sorted array (kept by the caller while the bag lives): each Take
// takes one copy not yet taken. The copies of a hash lie side by side; the first counts those taken.
class THashBag {
 public:
  explicit THashBag(const std::vector<uint64_t>& Sorted);
  bool Take(uint64_t h);
  // For Take over many hashes in turn, which reads the bag in no order: asks the processor early
  // for where h's bucket starts (some hashes ahead), then, that known, for the bucket itself
  // (fewer hashes ahead).
  void PrefetchDirectory(uint64_t h) const { __builtin_prefetch(&FDirectory[Bucket(h)]); }
  void PrefetchBucket(uint64_t h) const {
    const uint32_t first = FDirectory[Bucket(h)];
    __builtin_prefetch(FHashes.data() + first);
    __builtin_prefetch(FTaken.data() + first);
  }

 private:
  size_t Bucket(uint64_t h) const { return FShift >= 64 ? 0 : size_t(h >> FShift); }

  const std::vector<uint64_t>& FHashes;
  std::vector<uint32_t> FTaken;
  std::vector<uint32_t> FDirectory;  // where the hashes whose top FBits bits are b begin, for each b
  unsigned FShift = 64;              // 64 - FBits
};
