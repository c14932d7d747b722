// Ids found by their 32-bit hash: an open-addressing table of slots, a power of two of them, at
// most half full, probed one after another; a slot holds id + 1, 0 is free. The table keeps no
// hash and no key: the caller's ids are dense (0, 1, 2...), it keeps their hashes, and it tells
// whether an id is the one looked for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TIdSlots {
 public:
  static constexpr uint32_t iNone = ~uint32_t(0);

  bool Empty() const { return FSlots.empty(); }
  // The first id of hash iHash that Same(id) takes, iNone when there is none.
  template <class TSame>
  uint32_t Find(uint32_t iHash, TSame Same) const {
    if (FSlots.empty()) return iNone;
    const size_t mask = FSlots.size() - 1;
    for (size_t k = iHash & mask;; k = (k + 1) & mask) {
      const uint32_t slot = FSlots[k];
      if (slot == 0) return iNone;
      if (Same(slot - 1)) return slot - 1;
    }
  }
  // Puts id iId (the iCount-th, so that ids 0 to iCount - 1 are then in the table) of hash iHash
  // in a free slot, the table made twice as large (at least iLeast slots) when it would be more
  // than half full; HashOf(id) gives the hash of an id already in it.
  template <class THashOf>
  void Add(uint32_t iId, uint32_t iHash, size_t iCount, size_t iLeast, THashOf HashOf) {
    if (iCount * 2 > FSlots.size()) Rebuild(iCount - 1, std::max(iLeast, FSlots.size() * 2), HashOf);
    Place(FSlots, iId, iHash);
  }
  // Ids 0 to iCount - 1 put anew in a table of iSlots slots (a power of two, more than twice
  // iCount).
  template <class THashOf>
  void Rebuild(size_t iCount, size_t iSlots, THashOf HashOf) {
    std::vector<uint32_t> table(iSlots, 0);
    for (size_t id = 0; id < iCount; ++id) Place(table, uint32_t(id), HashOf(uint32_t(id)));
    FSlots.swap(table);
  }
  void Clear() { FSlots = {}; }
  void Swap(TIdSlots& Other) noexcept { FSlots.swap(Other.FSlots); }
  size_t MemoryUsage() const { return FSlots.capacity() * sizeof(uint32_t); }

 private:
  static void Place(std::vector<uint32_t>& Table, uint32_t iId, uint32_t iHash) {
    const size_t mask = Table.size() - 1;
    size_t k = iHash & mask;
    while (Table[k] != 0) k = (k + 1) & mask;
    Table[k] = iId + 1;
  }

  std::vector<uint32_t> FSlots;
};
