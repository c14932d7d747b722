// Large buffers filled at once (a log file's records, its hashes): advised as huge pages, so that
// filling them costs one page fault every 2 MiB rather than every 4 KiB; and how much memory the
// machine has for them.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// The memory the machine has free (MemAvailable) in bytes, or 0 when it cannot be told.
inline int64_t MachineMemoryAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  int64_t kb = 0;
  while (meminfo >> key >> kb >> unit)
    if (key == "MemAvailable:") return kb * 1024;
  return 0;
}

// Advises the pages of iPage bytes (a power of two) that lie whole within [Data, Data + iBytes).
inline void AdviseWholePages(const void* Data, size_t iBytes, uintptr_t iPage, int iAdvice) {
  const uintptr_t from = (reinterpret_cast<uintptr_t>(Data) + iPage - 1) & ~(iPage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(Data) + iBytes) & ~(iPage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, iAdvice);
}

// Advises the whole 2 MiB pages within [Data, Data + iBytes); the kernel may ignore it. A buffer
// below 32 MiB is left as it is: its last page, touched whole, would be more than a rounding.
inline void AdviseHugePages(const void* Data, size_t iBytes) {
  if (iBytes >= (size_t(32) << 20)) AdviseWholePages(Data, iBytes, uintptr_t(2) << 20, MADV_HUGEPAGE);
}

// Hands the whole pages within [Data, Data + iBytes) back to the system now; what they held reads
// as zeros after. For a large buffer about to be freed that was filled on another thread: it lies
// in that thread's arena, which keeps its pages until the arenas are trimmed, so that a load's
// parts, each freed as it is joined, would otherwise all stay resident until the load ends. A
// buffer below 1 MiB is left to the allocator.
inline void ReleasePages(const void* Data, size_t iBytes) {
  if (iBytes >= (size_t(1) << 20)) AdviseWholePages(Data, iBytes, uintptr_t(4) << 10, MADV_DONTNEED);
}

// Frees a vector, its pages handed back first (ReleasePages).
template <class T>
void ReleaseBuffer(std::vector<T>& v) {
  ReleasePages(v.data(), v.capacity() * sizeof(T));
  std::vector<T>().swap(v);
}
