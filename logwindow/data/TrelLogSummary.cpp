#include "TrelLogSummary.h"

#include <QStringView>
#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"

namespace {

// The length of a message's kind, the text of [p, end) before its first " = " (all of it when
// it has none), a unit at a time.
size_t KindLength(const char16_t* p, const char16_t* end) {
  for (const char16_t* q = p; q + 3 <= end; ++q)
    if (q[0] == u' ' && q[1] == u'=' && q[2] == u' ') return size_t(q - p);
  return size_t(end - p);
}

// The hash of a kind from 128 bits of its units, folded, and its length.
inline uint64_t FinishHash(uint64_t iLow, uint64_t iHigh, size_t iLength) {
  const uint64_t h = (iLow + uint64_t(iLength)) * 0x9E3779B97F4A7C15ull ^ iHigh * 0xC2B2AE3D27D4EB4Full;
  return h ^ (h >> 29);
}

// A kind is known by its first iHead units (padded with zeros, so that a comparison needs no
// loop) and, when it is longer, by the rest of its text in the store.
constexpr size_t iHead = 64;

struct TKindSlot {
  const char16_t* FText = nullptr;  // the kind where it lies in the store
  uint64_t FHash = 0;
  size_t FLength = 0;
  int64_t FCount = 0;  // 0: the slot is free
  int64_t FFirstRow = 0, FLastRow = 0;
};

#if defined(__SSE2__)
// A kind's first iHead units as eight blocks of eight, the units past its end zero.
struct THead {
  __m128i FBlock[8];
};

inline __m128i Load(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Bit i set where unit i of the eight blocks is c.
inline uint64_t UnitMask(const __m128i* b, __m128i c) {
  uint64_t m = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_packs_epi16(_mm_cmpeq_epi16(b[2 * i], c), _mm_cmpeq_epi16(b[2 * i + 1], c));
    m |= uint64_t(uint32_t(_mm_movemask_epi8(bytes))) << (16 * i);
  }
  return m;
}

// The first n units (n <= iHead) of the blocks b, the rest zero.
inline THead HeadOf(const __m128i* b, size_t n) {
  THead h;
  const __m128i count = _mm_set1_epi16(short(n));
  for (int i = 0; i < 8; ++i) {
    const __m128i at = _mm_add_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(short(8 * i)));
    h.FBlock[i] = _mm_and_si128(b[i], _mm_cmpgt_epi16(count, at));
  }
  return h;
}

// The head of a kind read from a copy: for the few kinds that the window does not hold.
inline THead HeadOfText(const char16_t* p, size_t n) {
  alignas(16) char16_t buf[iHead] = {};
  std::copy(p, p + std::min(n, iHead), buf);
  THead h;
  for (int i = 0; i < 8; ++i) h.FBlock[i] = Load(buf + 8 * i);
  return h;
}

// The constant block i of a head is mixed with before the blocks are added up.
constexpr short HeadKey(int i) { return short(uint16_t(0x9E37 + 0x3B1D * i)); }

// A hash of the head: a sum by lane of the blocks, each mixed with a constant of its place.
inline uint64_t HashHead(const THead& h, size_t n, uint64_t iRest) {
  __m128i x[8];
  for (int i = 0; i < 8; ++i) x[i] = _mm_xor_si128(h.FBlock[i], _mm_set1_epi16(HeadKey(i)));
  // Added as a tree: no chain of eight additions.
  const __m128i acc = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(x[0], x[1]), _mm_add_epi16(x[2], x[3])),
                                    _mm_add_epi16(_mm_add_epi16(x[4], x[5]), _mm_add_epi16(x[6], x[7])));
  return FinishHash(uint64_t(_mm_cvtsi128_si64(acc)) ^ iRest, uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc))),
                    n);
}

inline bool SameHead(const THead& a, const THead& b) {
  __m128i same = _mm_cmpeq_epi16(a.FBlock[0], b.FBlock[0]);
  for (int i = 1; i < 8; ++i) same = _mm_and_si128(same, _mm_cmpeq_epi16(a.FBlock[i], b.FBlock[i]));
  return _mm_movemask_epi8(same) == 0xFFFF;
}
#else
struct THead {
  char16_t FUnits[iHead];
};
inline THead HeadOfText(const char16_t* p, size_t n) {
  THead h = {};
  std::copy(p, p + std::min(n, iHead), h.FUnits);
  return h;
}
inline uint64_t HashHead(const THead& h, size_t n, uint64_t iRest) {
  uint64_t x = 0xCBF29CE484222325ull;
  for (char16_t u : h.FUnits) x = (x ^ u) * 0x100000001B3ull;
  return FinishHash(x ^ iRest, 0, n);
}
inline bool SameHead(const THead& a, const THead& b) { return std::memcmp(a.FUnits, b.FUnits, sizeof a.FUnits) == 0; }
#endif

// A hash of a kind's units past its head.
uint64_t HashRest(const char16_t* p, size_t n) {
  uint64_t x = 0;
  for (size_t i = iHead; i < n; ++i) x = (x ^ p[i]) * 0x100000001B3ull;
  return x;
}

// The kinds one thread has met: open addressing, kept at most half full.
class TKindTable {
 public:
  TKindTable() : FSlots(256), FHeads(256) {}
  // The slot of the kind of n units at p whose head is Head, a new one (a count of 0) when it is
  // not there yet.
  TKindSlot& Slot(const char16_t* p, size_t n, const THead& Head, uint64_t iHash) {
    size_t i = Home(iHash);
    for (;;) {
      TKindSlot& s = FSlots[i];
      if (s.FCount == 0) {
        if ((FUsed + 1) * 2 > FSlots.size()) {
          Grow();
          return Slot(p, n, Head, iHash);
        }
        ++FUsed;
        s.FText = FCopyNew ? Keep(p, n) : p;
        s.FHash = iHash;
        s.FLength = n;
        FHeads[i] = Head;
        return s;
      }
      if (s.FHash == iHash && s.FLength == n && SameHead(FHeads[i], Head) &&
          (n <= iHead || std::memcmp(p + iHead, s.FText + iHead, (n - iHead) * sizeof(char16_t)) == 0))
        return s;
      i = Next(i);
    }
  }
  // Counts row iRow into the slot of its kind.
  void Count(const char16_t* p, size_t n, const THead& Head, uint64_t iHash, int64_t iRow) {
    TKindSlot& s = Slot(p, n, Head, iHash);
    if (s.FCount++ == 0) {
      s.FFirstRow = s.FLastRow = iRow;
    } else {
      s.FFirstRow = std::min(s.FFirstRow, iRow);
      s.FLastRow = std::max(s.FLastRow, iRow);
    }
  }
  // Counts row iRow by the kind of n units at p, the way that needs no window.
  void CountText(const char16_t* p, size_t n, int64_t iRow) {
    const THead head = HeadOfText(p, n);
    Count(p, n, head, HashHead(head, n, n > iHead ? HashRest(p, n) : 0), iRow);
  }
  // Counts row iRow, a Latin-1 message of [p, end): its kind widened, and kept by the table when
  // it is new, so that it is known by the same units and hash as in UTF-16.
  void CountLatin1(const char* p, const char* end, int64_t iRow) {
    const std::string_view text(p, size_t(end - p));
    const size_t at = text.find(" = ");
    const size_t n = at == std::string_view::npos ? text.size() : at;
    FWide.resize(n);
    for (size_t i = 0; i < n; ++i) FWide[i] = char16_t(uint8_t(p[i]));
    FCopyNew = true;
    CountText(FWide.data(), n, iRow);
    FCopyNew = false;
  }
  // Count for a kind whose units at p are a copy: kept by the table when the kind is new.
  void CountCopy(const char16_t* p, size_t n, const THead& Head, uint64_t iHash, int64_t iRow) {
    FCopyNew = true;
    Count(p, n, Head, iHash, iRow);
    FCopyNew = false;
  }
  // Adds the counts of another table.
  void Merge(const TKindTable& Other) {
    for (size_t o = 0; o < Other.FSlots.size(); ++o) {
      const TKindSlot& os = Other.FSlots[o];
      if (os.FCount == 0) continue;
      TKindSlot& s = Slot(os.FText, os.FLength, Other.FHeads[o], os.FHash);
      if (s.FCount == 0) {
        s.FFirstRow = os.FFirstRow;
        s.FLastRow = os.FLastRow;
      } else {
        s.FFirstRow = std::min(s.FFirstRow, os.FFirstRow);
        s.FLastRow = std::max(s.FLastRow, os.FLastRow);
      }
      s.FCount += os.FCount;
    }
  }
  const std::vector<TKindSlot>& Slots() const { return FSlots; }
  size_t Used() const { return FUsed; }
  // For a lookup of its own: where a hash's probe starts and goes on, and the slots with their heads.
  // A hash's first slot comes from its top bits: a multiply mixes those best.
  size_t Home(uint64_t iHash) const { return size_t(iHash >> FShift); }
  size_t Next(size_t i) const { return (i + 1) & FMask; }
  TKindSlot& At(size_t i) { return FSlots[i]; }
  const THead& HeadAt(size_t i) const { return FHeads[i]; }
  static void Tally(TKindSlot& s, int64_t iRow) {
    ++s.FCount;
    s.FFirstRow = std::min(s.FFirstRow, iRow);
    s.FLastRow = std::max(s.FLastRow, iRow);
  }

 private:
  void Grow() {
    std::vector<TKindSlot> oldSlots(FSlots.size() * 2);
    std::vector<THead> oldHeads(oldSlots.size());
    oldSlots.swap(FSlots);
    oldHeads.swap(FHeads);
    FMask = FSlots.size() - 1;
    FShift = 64 - std::countr_zero(FSlots.size());
    for (size_t o = 0; o < oldSlots.size(); ++o) {
      if (oldSlots[o].FCount == 0) continue;
      size_t i = Home(oldSlots[o].FHash);
      while (FSlots[i].FCount != 0) i = Next(i);
      FSlots[i] = oldSlots[o];
      FHeads[i] = oldHeads[o];
    }
  }
  // A kind's text copied into the table, for one that does not lie in the store as UTF-16.
  const char16_t* Keep(const char16_t* p, size_t n) {
    FOwned.emplace_back(p, n);
    return FOwned.back().data();
  }
  bool FCopyNew = false;  // a new slot's text is Keep's copy
  std::u16string FWide;   // CountLatin1's kind, widened
  std::deque<std::u16string> FOwned;
  std::vector<TKindSlot> FSlots;  // a power of two of them
  std::vector<THead> FHeads;      // beside each slot
  size_t FUsed = 0;
  size_t FMask = 255;  // the slots less one
  int FShift = 56;     // 64 less the bits of a slot's number
};

// Counts the row iRow, a message of the units [p, end); the text held is readable up to pReadable.
inline void CountRow(TKindTable& Table, const char16_t* p, const char16_t* end, const char16_t* pReadable,
                     int64_t iRow) {
  const size_t len = size_t(end - p);
#if defined(__SSE2__)
  // Its first 64 units (and two more, where " = " may end) read at once, where the text held
  // has them: the kind mostly ends there. The "=" of " = " is at 1 <= e <= len - 2.
  if (p + iHead + 8 <= pReadable) {
    __m128i b[8];
    for (int i = 0; i < 8; ++i) b[i] = Load(p + 8 * i);
    uint64_t eq = UnitMask(b, _mm_set1_epi16(short(u'='))) & ~uint64_t(1);
    if (len < iHead + 1) eq &= len >= 2 ? (uint64_t(1) << (len - 1)) - 1 : 0;
    size_t n = len;
    for (; eq; eq &= eq - 1) {
      const size_t e = size_t(std::countr_zero(eq));
      if (p[e - 1] == u' ' && p[e + 1] == u' ') {
        n = e - 1;
        break;
      }
    }
    if (n <= iHead && (n < len || len <= iHead)) {
      const THead head = HeadOf(b, n);
      Table.Count(p, n, head, HashHead(head, n, 0), iRow);
      return;
    }
  }
#else
  (void)pReadable;
#endif
  Table.CountText(p, KindLength(p, end), iRow);
}

// The slot of the kind last found of each length, for a run of rows of few kinds: a head
// compared instead of a hash and a probe. Forgotten when the table grows.
struct TLastSlots {
  static constexpr uint32_t iNone = ~uint32_t(0);
  uint32_t FOf[iHead + 1];
  size_t FCapacity = 0;
  TLastSlots() { std::fill(std::begin(FOf), std::end(FOf), iNone); }
};

// The same for a Latin-1 message of the bytes [p, end): its first 64 bytes widened into the head
// blocks CountRow reads, so that the kind has the same head and hash as in UTF-16.
inline void CountRowLatin1(TKindTable& Table, TLastSlots& Last, const char* p, const char* end, const char* pReadable,
                           int64_t iRow) {
  const size_t len = size_t(end - p);
#if defined(__SSE2__)
  if (p + iHead + 8 <= pReadable) {
    const __m128i zero = _mm_setzero_si128(), equals = _mm_set1_epi8('=');
    __m128i b[8];
    uint64_t eq = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      b[2 * i] = _mm_unpacklo_epi8(raw, zero);
      b[2 * i + 1] = _mm_unpackhi_epi8(raw, zero);
      eq |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(raw, equals)))) << (16 * i);
    }
    eq &= ~uint64_t(1);
    if (len < iHead + 1) eq &= len >= 2 ? (uint64_t(1) << (len - 1)) - 1 : 0;
    size_t n = len;
    for (; eq; eq &= eq - 1) {
      const size_t e = size_t(std::countr_zero(eq));
      if (p[e - 1] == ' ' && p[e + 1] == ' ') {
        n = e - 1;
        break;
      }
    }
    if (n <= iHead && (n < len || len <= iHead)) {
      const THead head = HeadOf(b, n);
      if (Last.FCapacity != Table.Slots().size()) {
        Last = TLastSlots();
        Last.FCapacity = Table.Slots().size();
      }
      const uint32_t last = Last.FOf[n];
      if (last != TLastSlots::iNone && SameHead(Table.HeadAt(last), head)) {
        TKindTable::Tally(Table.At(last), iRow);
        return;
      }
      alignas(16) char16_t wide[iHead];
      for (int i = 0; i < 8; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(wide + 8 * i), head.FBlock[i]);
      Table.CountCopy(wide, n, head, HashHead(head, n, 0), iRow);
      if (Last.FCapacity == Table.Slots().size()) {
        // The slot it was counted in: the one of its hash whose head is this one.
        for (size_t i = Table.Home(HashHead(head, n, 0));; i = Table.Next(i)) {
          const TKindSlot& s = Table.Slots()[i];
          if (s.FLength == n && SameHead(Table.HeadAt(i), head)) {
            Last.FOf[n] = uint32_t(i);
            break;
          }
        }
      }
      return;
    }
  }
#else
  (void)pReadable;
  (void)Last;
#endif
  Table.CountLatin1(p, end, iRow);
}

// Counts the rows [iFrom, iTo); row m's record is Records[Matched[m]], or Records[m].
void CountRows(TKindTable& Table, const TMsgNotificationList& Store, const int32_t* Records, const int32_t* Matched,
               int64_t iFrom, int64_t iTo) {
  size_t chunk = 0;
  TLastSlots last;
  for (int64_t row = iFrom; row < iTo; ++row) {
    const TMsgNotificationList::TTextRun run = Store.TextRun(Matched ? Records[Matched[row]] : Records[row], chunk);
    if (run.FLatin1) CountRowLatin1(Table, last, run.Begin<char>(), run.End<char>(), run.ChunkEnd<char>(), row);
    else CountRow(Table, run.Begin<char16_t>(), run.End<char16_t>(), run.ChunkEnd<char16_t>(), row);
  }
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TREL_SUMMARY_AVX2 1
// The same with 256-bit vectors where the processor has them: half the operations a row. The
// hash and the heads are the same as CountRow's (a sum of 16-bit lanes does not depend on how
// the blocks are grouped), so that CountText and Merge serve both.
#define TREL_AVX2 __attribute__((target("avx2")))

// Bit i set where unit i of a and b (sixteen units each, a first) is c.
TREL_AVX2 inline uint32_t UnitMask32(__m256i a, __m256i b, __m256i c) {
  // The pack interleaves the 128-bit halves (a.lo b.lo a.hi b.hi): put back in order.
  const __m256i bytes =
      _mm256_permute4x64_epi64(_mm256_packs_epi16(_mm256_cmpeq_epi16(a, c), _mm256_cmpeq_epi16(b, c)), 0xD8);
  return uint32_t(_mm256_movemask_epi8(bytes));
}

// Whether the blocks x hold the head h.
TREL_AVX2 inline bool SameHeadAvx2(const __m256i* x, const THead& h) {
  __m256i same = _mm256_set1_epi16(-1);
  for (int k = 0; k < 4; ++k)
    same = _mm256_and_si256(
        same, _mm256_cmpeq_epi16(x[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&h.FBlock[2 * k]))));
  return uint32_t(_mm256_movemask_epi8(same)) == 0xFFFFFFFFu;
}

TREL_AVX2 void CountRowsAvx2(TKindTable& Table, const TMsgNotificationList& Store, const int32_t* Records,
                             const int32_t* Matched, int64_t iFrom, int64_t iTo) {
  const __m256i equals = _mm256_set1_epi16(short(u'=')), spaces = _mm256_set1_epi16(short(u' '));
  const __m256i iota = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m256i keys[4];
  for (int i = 0; i < 4; ++i)
    keys[i] = _mm256_set_m128i(_mm_set1_epi16(HeadKey(2 * i + 1)), _mm_set1_epi16(HeadKey(2 * i)));
  // The slot of the kind last found of each length.
  constexpr uint32_t iNone = ~uint32_t(0);
  uint32_t lastOf[iHead + 1];
  std::fill(std::begin(lastOf), std::end(lastOf), iNone);
  size_t capacity = Table.Slots().size();
  size_t chunk = 0;
  for (int64_t row = iFrom; row < iTo; ++row) {
    const TMsgNotificationList::TTextRun run = Store.TextRun(Matched ? Records[Matched[row]] : Records[row], chunk);
    // A Latin-1 message is read widened, sixteen bytes to a vector of units: the same heads.
    const bool latin1 = run.FLatin1;
    const char* const p8 = run.Begin<char>();
    const char16_t* const p = latin1 ? nullptr : run.Begin<char16_t>();
    const char16_t* const runEnd = latin1 ? nullptr : run.End<char16_t>();
    const size_t len = size_t(run.Size());
    // As CountRow: the first 64 units and two more at once, where the text held has them.
    if (latin1 ? p8 + iHead + 8 <= run.ChunkEnd<char>() : p + iHead + 8 <= run.ChunkEnd<char16_t>()) {
      __m256i b[4];
      char16_t u64, u65;
      if (latin1) {
        for (int i = 0; i < 4; ++i)
          b[i] = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p8 + 16 * i)));
        u64 = char16_t(uint8_t(p8[iHead]));
        u65 = char16_t(uint8_t(p8[iHead + 1]));
      } else {
        for (int i = 0; i < 4; ++i) b[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16 * i));
        u64 = p[iHead];
        u65 = p[iHead + 1];
      }
      // Bit s set where " = " starts at unit s: a space at s and s + 2, "=" at s + 1 (the last
      // two read from units 64 and 65), and only where all three lie within the message.
      const uint64_t eq = uint64_t(UnitMask32(b[0], b[1], equals)) | (uint64_t(UnitMask32(b[2], b[3], equals)) << 32);
      const uint64_t sp = uint64_t(UnitMask32(b[0], b[1], spaces)) | (uint64_t(UnitMask32(b[2], b[3], spaces)) << 32);
      uint64_t m = sp & ((eq >> 1) | (uint64_t(u64 == u'=') << 63)) &
                   ((sp >> 2) | (uint64_t(u64 == u' ') << 62) | (uint64_t(u65 == u' ') << 63));
      if (len < iHead + 2) m &= len >= 3 ? (uint64_t(1) << (len - 2)) - 1 : 0;
      const size_t n = m ? size_t(std::countr_zero(m)) : len;
      if (n <= iHead) {
        const __m256i count = _mm256_set1_epi16(short(n));
        __m256i x[4];
        for (int i = 0; i < 4; ++i)
          x[i] = _mm256_and_si256(b[i],
                                  _mm256_cmpgt_epi16(count, _mm256_add_epi16(iota, _mm256_set1_epi16(short(16 * i)))));
        // Mostly the kind last met of this length: no hash then.
        if (lastOf[n] != iNone && Table.At(lastOf[n]).FLength == n && SameHeadAvx2(x, Table.HeadAt(lastOf[n]))) {
          TKindTable::Tally(Table.At(lastOf[n]), row);
          continue;
        }
        __m256i sum = _mm256_setzero_si256();
        for (int i = 0; i < 4; ++i) sum = _mm256_add_epi16(sum, _mm256_xor_si256(x[i], keys[i]));
        const __m128i acc = _mm_add_epi16(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        const uint64_t h =
            FinishHash(uint64_t(_mm_cvtsi128_si64(acc)), uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc))), n);
        for (size_t i = Table.Home(h);; i = Table.Next(i)) {
          TKindSlot& slot = Table.At(i);
          if (slot.FCount == 0) {
            THead head;
            for (int k = 0; k < 4; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(&head.FBlock[2 * k]), x[k]);
            if (latin1) {
              alignas(32) char16_t wide[iHead];
              for (int k = 0; k < 4; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(wide + 16 * k), x[k]);
              Table.CountCopy(wide, n, head, h, row);
            } else {
              Table.Count(p, n, head, h, row);
            }
            // A table grown has its kinds in other slots.
            if (Table.Slots().size() != capacity) {
              capacity = Table.Slots().size();
              std::fill(std::begin(lastOf), std::end(lastOf), iNone);
            }
            break;
          }
          if (slot.FHash == h && slot.FLength == n && SameHeadAvx2(x, Table.HeadAt(i))) {
            TKindTable::Tally(slot, row);
            lastOf[n] = uint32_t(i);
            break;
          }
        }
        continue;
      }
    }
    if (latin1) Table.CountLatin1(p8, p8 + len, row);
    else Table.CountText(p, KindLength(p, runEnd), row);
  }
}
#undef TREL_AVX2
#endif

}  // namespace

std::vector<TLogSummaryLine> SummarizeRows(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                           const std::vector<int32_t>* Matched, unsigned iThreads, bool boolWidest) {
  const int32_t* records = Records.data();
  const int32_t* matched = Matched ? Matched->data() : nullptr;
  const int64_t iRows = int64_t(Matched ? Matched->size() : Records.size());
  auto record = [&](int64_t m) { return matched ? records[matched[m]] : records[m]; };
  // Pieces small enough to spread evenly over the threads; a table a thread, merged at the end.
  constexpr int64_t iPiece = 1 << 13;
  const int64_t pieces = (iRows + iPiece - 1) / iPiece;
  if (iThreads == 0) iThreads = UsableCores();
  std::vector<TKindTable> tables(size_t(std::clamp<int64_t>(std::min<int64_t>(pieces, iThreads), 1, 1024)));
#if defined(TREL_SUMMARY_AVX2)
  const bool avx2 = boolWidest && __builtin_cpu_supports("avx2");
#else
  (void)boolWidest;
  const bool avx2 = false;
#endif
  ParallelFor(pieces, unsigned(tables.size()), [&](int64_t p, unsigned w) {
    const int64_t from = p * iPiece, to = std::min(iRows, (p + 1) * iPiece);
#if defined(TREL_SUMMARY_AVX2)
    if (avx2) {
      CountRowsAvx2(tables[w], Store, records, matched, from, to);
      return;
    }
#endif
    CountRows(tables[w], Store, records, matched, from, to);
  });
  TKindTable& all = tables[0];
  for (size_t i = 1; i < tables.size(); ++i) all.Merge(tables[i]);
  std::vector<TLogSummaryLine> lines;
  lines.reserve(all.Used());
  for (const TKindSlot& s : all.Slots())
    if (s.FCount != 0)
      lines.push_back({QStringView(s.FText, qsizetype(s.FLength)).toString(), s.FCount,
                       Store.DateTime(record(s.FFirstRow)), Store.DateTime(record(s.FLastRow))});
  std::sort(lines.begin(), lines.end(), [](const TLogSummaryLine& a, const TLogSummaryLine& b) {
    if (a.FCount != b.FCount) return a.FCount > b.FCount;
    return a.FKind < b.FKind;
  });
  return lines;
}

QString SummaryText(const std::vector<TLogSummaryLine>& Lines, const std::function<QString(double)>& Times) {
  QString out = QString::fromLatin1("Kind\tCount\tFirst\tLast\n");
  for (const TLogSummaryLine& l : Lines)
    out += l.FKind + u'\t' + QString::number(l.FCount) + u'\t' + Times(l.FFirst) + u'\t' + Times(l.FLast) + u'\n';
  return out;
}
