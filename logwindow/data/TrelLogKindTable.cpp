#include "TrelLogKindTable.h"

#include <algorithm>
#include <cstring>

#include "TrelMsgParts.h"
#include "TrelMsgText.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether the n units at a and at b are the same (either may be null when n is 0).
inline bool SameUnits(const char16_t* a, const char16_t* b, size_t n) {
#if defined(__SSE2__)
  // Eight units a step, the differences gathered and tested once; the last eight read again.
  if (n >= 8) {
    __m128i diff = _mm_setzero_si128();
    for (size_t i = 0; i + 8 < n; i += 8)
      diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n - 8)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n - 8))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
  }
#endif
  return n == 0 || std::memcmp(a, b, n * sizeof(char16_t)) == 0;
}

// Whether the n bytes at a and at b are the same, as SameUnits.
inline bool SameBytes(const char* a, const char* b, size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i diff = _mm_setzero_si128();
    for (size_t i = 0; i + 16 < n; i += 16)
      diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n - 16)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n - 16))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
  }
#endif
  return n == 0 || std::memcmp(a, b, n) == 0;
}

constexpr uint64_t iMul1 = 0x9E3779B97F4A7C15ull, iMul2 = 0xC2B2AE3D27D4EB4Full, iMul3 = 0x165667B19E3779F9ull;

}  // namespace

uint32_t TLogKindTable::Hash(const char16_t* p, size_t n) {
  // Eight units a step in two lanes, so that the two multiplications do not wait on each other.
  uint64_t a = uint64_t(n) * iMul1, b = ~uint64_t(n);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w1, w2;
    std::memcpy(&w1, p + i, 8);
    std::memcpy(&w2, p + i + 4, 8);
    a = (a ^ w1) * iMul1;
    b = (b ^ w2) * iMul2;
    a ^= a >> 29;
    b ^= b >> 31;
  }
  if (i < n) {
    uint64_t w[2] = {0, 0};
    std::memcpy(w, p + i, (n - i) * sizeof(char16_t));
    a = (a ^ w[0]) * iMul1;
    b = (b ^ w[1]) * iMul2;
  }
  uint64_t h = (a ^ (b >> 32 | b << 32)) * iMul2;
  h ^= h >> 32;
  return uint32_t(h);
}

TLogKindTable::TKindId TLogKindTable::IdOfMessage(const char16_t* p, size_t n) {
  const size_t len = MessageKindLength(p, n);
  // A kind met lately is found from a few of its units and its length, without a hash of all
  // of them: the units are compared once found, so that kinds alike there only take the long way.
  uint64_t a = 0, b = 0, c = 0;
  if (len >= 4) {
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + (len - 4) / 2, 8);
    std::memcpy(&c, p + len - 4, 8);
  } else if (len > 0) {
    std::memcpy(&a, p, len * sizeof(char16_t));
  }
  const size_t at = size_t((a * iMul1 ^ b * iMul2 ^ (c + len) * iMul3) >> 56);
  const TKindId recent = FRecent[at];
  if (recent != iNoKind) {
    const TEntry& e = FEntries[recent];
    if (e.FLength == len && SameUnits(FText.data() + e.FStart, p, len)) return recent;
  }
  const TKindId id = Intern(p, len, Hash(p, len));
  FRecent[at] = id;
  return id;
}

TLogKindTable::TKindId TLogKindTable::IdOfLatin1Message(const char* p, size_t n) {
  const size_t len = MessageKindLength(p, n);
  // As IdOfMessage, from a few characters.
  uint64_t a = 0, b = 0, c = 0;
  if (len >= 8) {
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + (len - 8) / 2, 8);
    std::memcpy(&c, p + len - 8, 8);
  } else if (len > 0) {
    std::memcpy(&a, p, len);
  }
  const size_t at = size_t((a * iMul1 ^ b * iMul2 ^ (c + len) * iMul3) >> 56);
  const TKindId recent = FRecent8[at];
  if (recent != iNoKind) {
    const TEntry& e = FEntries[recent];
    if (e.FLength == len && e.FStart8 != size_t(-1) && SameBytes(FText8.data() + e.FStart8, p, len)) return recent;
  }
  // A kind new or not met lately: looked for by the hash of its UTF-16.
  FWide.resize(len);
  for (size_t i = 0; i < len; ++i) FWide[i] = char16_t(uint8_t(p[i]));
  const TKindId id = Intern(FWide.data(), len, Hash(FWide.data(), len));
  FRecent8[at] = id;
  return id;
}

TLogKindTable::TKindId TLogKindTable::IdOfKind(QStringView strKind) {
  const auto* p = reinterpret_cast<const char16_t*>(strKind.utf16());
  const size_t n = size_t(strKind.size());
  return Intern(p, n, Hash(p, n));
}

TLogKindTable::TKindId TLogKindTable::Find(QStringView strKind) const {
  const auto* p = reinterpret_cast<const char16_t*>(strKind.utf16());
  const size_t n = size_t(strKind.size());
  const uint32_t h = Hash(p, n);
  const TKindId id = FSlots.Find(h, [&](uint32_t k) {
    const TEntry& e = FEntries[k];
    return e.FHash == h && e.FLength == n && SameUnits(FText.data() + e.FStart, p, n);
  });
  return id == TIdSlots::iNone ? iNoKind : id;
}

TLogKindTable::TKindId TLogKindTable::Intern(const char16_t* p, size_t n, uint32_t iHash) {
  const TKindId found = FSlots.Find(iHash, [&](uint32_t k) {
    const TEntry& e = FEntries[k];
    return e.FHash == iHash && e.FLength == n && SameUnits(FText.data() + e.FStart, p, n);
  });
  if (found != TIdSlots::iNone) return found;
  const auto id = TKindId(FEntries.size());
  size_t start8 = size_t(-1);
  if (n == 0 || FitsLatin1(p, n)) {
    start8 = FText8.size();
    FText8.resize(start8 + n);
    if (n) NarrowToLatin1(p, n, FText8.data() + start8);
  }
  FEntries.push_back(TEntry{FText.size(), start8, n, iHash});
  FText.insert(FText.end(), p, p + n);
  FSlots.Add(id, iHash, FEntries.size(), 64, [this](uint32_t k) { return FEntries[k].FHash; });
  return id;
}

void TLogKindTable::Clear() {
  FText = {};
  FText8 = {};
  FWide = {};
  FEntries = {};
  FSlots.Clear();
  FRecent.fill(iNoKind);
  FRecent8.fill(iNoKind);
}

std::vector<TLogKindTable::TKindId> TLogKindTable::Absorb(const TLogKindTable& Other) {
  std::vector<TKindId> ids(Other.FEntries.size());
  for (size_t k = 0; k < ids.size(); ++k) {
    const TEntry& e = Other.FEntries[k];
    ids[k] = Intern(Other.FText.data() + e.FStart, e.FLength, e.FHash);
  }
  return ids;
}

void TLogKindTable::Swap(TLogKindTable& Other) noexcept {
  FText.swap(Other.FText);
  FText8.swap(Other.FText8);
  FEntries.swap(Other.FEntries);
  FSlots.Swap(Other.FSlots);
  std::swap(FRecent, Other.FRecent);
  std::swap(FRecent8, Other.FRecent8);
}

size_t TLogKindTable::MemoryUsage() const {
  return FText.capacity() * sizeof(char16_t) + FText8.capacity() + FWide.capacity() * sizeof(char16_t) +
         FEntries.capacity() * sizeof(TEntry) + FSlots.MemoryUsage();
}
