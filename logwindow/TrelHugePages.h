// Large buffers filled once at a load (the decoded file, the store's text, the records): asking for
// huge pages before they are first touched turns some hundred thousand page faults, most of a
// fresh process's load, into a few hundred. Only a hint: the contents are the same either way.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

inline void AdviseHugePages(const void* p, size_t iBytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t iHuge = uintptr_t(2) << 20;
  const uintptr_t from = (uintptr_t(p) + iHuge - 1) & ~(iHuge - 1);
  const uintptr_t to = (uintptr_t(p) + iBytes) & ~(iHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_HUGEPAGE);
#else
  (void)p;
  (void)iBytes;
#endif
}
