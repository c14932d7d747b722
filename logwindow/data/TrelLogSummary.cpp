#include "TrelLogSummary.h"

#include <QStringView>
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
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

// A hash of the head: a sum by lane of the blocks, each mixed with a constant of its place.
inline uint64_t HashHead(const THead& h, size_t n, uint64_t iRest) {
  __m128i x[8];
  for (int i = 0; i < 8; ++i) x[i] = _mm_xor_si128(h.FBlock[i], _mm_set1_epi16(short(0x9E37 + 0x3B1D * i)));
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
        s.FText = p;
        s.FHash = iHash;
        s.FLength = n;
        FHeads[i] = Head;
        return s;
      }
      if (s.FHash == iHash && s.FLength == n && SameHead(FHeads[i], Head) &&
          (n <= iHead || std::memcmp(p + iHead, s.FText + iHead, (n - iHead) * sizeof(char16_t)) == 0))
        return s;
      i = (i + 1) & (FSlots.size() - 1);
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

 private:
  // A hash's first slot, from its top bits: a multiply mixes those best.
  size_t Home(uint64_t iHash) const { return size_t(iHash >> (64 - std::countr_zero(FSlots.size()))); }
  void Grow() {
    std::vector<TKindSlot> oldSlots(FSlots.size() * 2);
    std::vector<THead> oldHeads(oldSlots.size());
    oldSlots.swap(FSlots);
    oldHeads.swap(FHeads);
    for (size_t o = 0; o < oldSlots.size(); ++o) {
      if (oldSlots[o].FCount == 0) continue;
      size_t i = Home(oldSlots[o].FHash);
      while (FSlots[i].FCount != 0) i = (i + 1) & (FSlots.size() - 1);
      FSlots[i] = oldSlots[o];
      FHeads[i] = oldHeads[o];
    }
  }
  std::vector<TKindSlot> FSlots;  // a power of two of them
  std::vector<THead> FHeads;      // beside each slot
  size_t FUsed = 0;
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

}  // namespace

std::vector<TLogSummaryLine> SummarizeRows(const TMsgNotificationList& Store, const std::vector<int32_t>& Records,
                                           const std::vector<int32_t>* Matched, unsigned iThreads) {
  const int32_t* records = Records.data();
  const int32_t* matched = Matched ? Matched->data() : nullptr;
  const int64_t iRows = int64_t(Matched ? Matched->size() : Records.size());
  auto record = [&](int64_t m) { return matched ? records[matched[m]] : records[m]; };
  // Pieces small enough to spread evenly over the threads; a table a thread, merged at the end.
  constexpr int64_t iPiece = 1 << 14;
  const int64_t pieces = (iRows + iPiece - 1) / iPiece;
  if (iThreads == 0) iThreads = UsableCores();
  std::vector<TKindTable> tables(size_t(std::clamp<int64_t>(std::min<int64_t>(pieces, iThreads), 1, 1024)));
  ParallelFor(pieces, unsigned(tables.size()), [&](int64_t p, unsigned w) {
    TKindTable& t = tables[w];
    size_t chunk = 0;
    const int64_t end = std::min(iRows, (p + 1) * iPiece);
    for (int64_t row = p * iPiece; row < end; ++row) {
      const TMsgNotificationList::TTextRun run = Store.TextRun(record(row), chunk);
      CountRow(t, run.FBegin, run.FEnd, run.FChunkEnd, row);
    }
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
