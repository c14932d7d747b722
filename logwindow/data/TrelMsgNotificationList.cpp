#include "TrelMsgNotificationList.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TrelMemoryAdvice.h"

namespace {
constexpr size_t iChunkBytes = size_t(2) << 20;  // 2 MiB of text a chunk

// A chunk for a store filled in bulk: mapped on a 2 MiB boundary and advised as a huge page, so
// that filling it costs one page fault rather than 512 (a large load fills hundreds of them). The
// first chunk of a store (all that a small log fills), any other size, or a mapping refused, is
// allocated as Add allocates: only the pages texts fill are taken.
std::shared_ptr<char[]> NewChunk(size_t iBytes, bool boolBulk, bool& boolMapped) {
  constexpr size_t iHuge = size_t(2) << 20;
  boolMapped = false;
  if (boolBulk && iBytes % iHuge == 0) {
    void* m = ::mmap(nullptr, iBytes + iHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      // The mapping cut to the aligned part.
      auto* base = static_cast<char*>(m);
      const size_t head = (iHuge - reinterpret_cast<uintptr_t>(base) % iHuge) % iHuge;
      if (head) ::munmap(base, head);
      if (iHuge - head) ::munmap(base + head + iBytes, iHuge - head);
      ::madvise(base + head, iBytes, MADV_HUGEPAGE);
      boolMapped = true;
      return std::shared_ptr<char[]>(base + head, [iBytes](char* p) { ::munmap(p, iBytes); });
    }
  }
  // Not zeroed: the pages are touched only as texts fill them.
  return std::shared_ptr<char[]>(new char[iBytes]);
}

// Copies n units from s to d and tells whether one of them is CR.
bool CopyFindingCr(const char16_t* s, size_t n, char16_t* d) {
  size_t k = 0;
  bool boolCR = false;
#if defined(__SSE2__)
  // Sixteen units a step, copied and compared with CR at once; the last few as the eight that
  // end the text (copied again the same).
  if (n >= 8) {
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    __m128i found = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k + 8), b);
      found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr)));
    }
    if (k + 8 <= n) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), a);
      found = _mm_or_si128(found, _mm_cmpeq_epi16(a, cr));
    }
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), last);
    found = _mm_or_si128(found, _mm_cmpeq_epi16(last, cr));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  for (; k < n; ++k) {
    d[k] = s[k];
    boolCR |= s[k] == u'\r';
  }
  return boolCR;
}

// Each CR LF pair replaced by a backslash and an n, in place, from the left, as QString::replace does.
template <class C>
void ReplaceCrLf(C* d, size_t n) {
  for (size_t k = 0; k + 1 < n; ++k)
    if (d[k] == C('\r') && d[k + 1] == C('\n')) {
      d[k] = C('\\');
      d[++k] = C('n');
    }
}
}  // namespace

bool FitsLatin1(const char16_t* s, size_t n) {
  size_t k = 0;
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  for (; k + 16 <= n; k += 16)
    any = _mm_or_si128(any, _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 8))));
  if (k + 8 <= n) {
    any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
    k += 8;
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, _mm_set1_epi16(short(0xFF00))), _mm_setzero_si128())) !=
      0xFFFF)
    return false;
#endif
  char16_t rest = 0;
  for (; k < n; ++k) rest |= s[k];
  return rest < 0x100;
}

void NarrowToLatin1(const char16_t* s, size_t n, char* d) {
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= n; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_packus_epi16(a, b));
  }
#endif
  for (; k < n; ++k) d[k] = char(uint8_t(s[k]));
}

TMsgNotificationList::TMsgNotificationList() = default;
TMsgNotificationList::~TMsgNotificationList() = default;

char* TMsgNotificationList::RoomFor(size_t n, bool boolLatin1, bool boolBulk) {
  const size_t w = boolLatin1 ? 1 : 2;
  if (!FTexts.FChunks.empty()) {
    TChunk& c = FTexts.FChunks.back();
    if (c.FLatin1 == boolLatin1) {
      if (c.FCapacity - c.FUsed >= n) return c.FData.get() + c.FUsed * w;
    } else {
      // The rest of the chunk's memory as a part of the other width, aligned for it.
      const size_t usedBytes = c.FUsed * (c.FLatin1 ? 1 : 2);
      const size_t pad = (reinterpret_cast<uintptr_t>(c.FData.get()) + usedBytes) % w;
      const size_t left = c.FBytesLeft >= usedBytes + pad ? c.FBytesLeft - usedBytes - pad : 0;
      if (left / w >= n) {
        if (c.FUsed == 0 && pad == 0) {
          c.FLatin1 = boolLatin1;
          c.FCapacity = left / w;
          FTexts.FNextBase = c.FBase + c.FCapacity;
          return c.FData.get();
        }
        // The part ends where its texts do; the next one starts a position further, so that a
        // position names one part. A message already kept gives the room back (Commit).
        if (FCut) FCut.reset();
        else FCut = TCut{c.FCapacity, c.FBytesLeft, FTexts.FNextBase};
        c.FCapacity = c.FUsed;
        c.FBytesLeft = usedBytes;
        const uint64_t base = c.FBase + c.FUsed + 1;
        FTexts.FChunks.push_back(TChunk{std::shared_ptr<char[]>(c.FData, c.FData.get() + usedBytes + pad), base,
                                        left / w, 0, boolLatin1, left, c.FMapped});
        FTexts.FNextBase = base + left / w;
        return FTexts.FChunks.back().FData.get();
      }
    }
  }
  // A message never straddles chunks, so that reading it copies nothing.
  FCut.reset();
  const size_t bytes = std::max(iChunkBytes, n * w);
  bool boolMapped = false;
  std::shared_ptr<char[]> data = NewChunk(bytes, boolBulk && !FTexts.FChunks.empty(), boolMapped);
  FTexts.FChunks.push_back(TChunk{std::move(data), FTexts.FNextBase, bytes / w, 0, boolLatin1, bytes, boolMapped});
  FTexts.FNextBase += bytes / w;
  FTexts.FChunkBytes += bytes;
  return FTexts.FChunks.back().FData.get();
}

TRecordIndex TMsgNotificationList::Add(double dtDateTime, TMsgText Msg, TTrelIDENotification eNotificationType) {
  const size_t n = size_t(Msg.size());
  if (!Msg.IsLatin1()) {
    const char16_t* const s = Msg.Utf16().utf16();
    if (FitsLatin1(s, n)) {
      char* const d = RoomFor(n, true, false);
      NarrowToLatin1(s, n, d);
    } else {
      char16_t* const d = reinterpret_cast<char16_t*>(RoomFor(n, false, false));
      if (n) std::memcpy(d, s, n * sizeof(char16_t));
    }
    return Commit(dtDateTime, n, eNotificationType);
  }
  char* const d = RoomFor(n, true, false);
  if (n) std::memcpy(d, Msg.Latin1().data(), n);
  return Commit(dtDateTime, n, eNotificationType);
}

TRecordIndex TMsgNotificationList::AddRecorded(double dtDateTime, QStringView strMsg,
                                               TTrelIDENotification eNotificationType) {
  const size_t n = size_t(strMsg.size());
  const char16_t* const s = strMsg.utf16();
  if (FitsLatin1(s, n)) {
    char* const d = RoomFor(n, true, false);
    NarrowToLatin1(s, n, d);
    // Rare: the pairs replaced in place.
    if (n && std::memchr(d, '\r', n)) ReplaceCrLf(d, n);
  } else {
    char16_t* const d = reinterpret_cast<char16_t*>(RoomFor(n, false, false));
    if (CopyFindingCr(s, n, d)) ReplaceCrLf(d, n);
  }
  return Commit(dtDateTime, n, eNotificationType);
}

char16_t* TMsgNotificationList::Room(size_t iMax) { return reinterpret_cast<char16_t*>(RoomFor(iMax, false, true)); }

char* TMsgNotificationList::Room8(size_t iMax) { return RoomFor(iMax, true, true); }

uint32_t TMsgNotificationList::TextHash(const char* p, size_t iBytes) {
  return uint32_t(qHashBits(p, iBytes, 0x5bd1e995));
}

TMsgNotificationList::TTextId TMsgNotificationList::FindText(const char* p, size_t n, bool boolLatin1,
                                                             uint32_t iHash) const {
  const uint32_t length = uint32_t(n) | (boolLatin1 ? 0 : TMsgTexts::iWide);
  const size_t bytes = boolLatin1 ? n : 2 * n;
  return FSlots.Find(iHash, [&](TTextId id) {
    return FTexts.FHashes[id] == iHash && FTexts.FLengths[id] == length &&
           (bytes == 0 || std::memcmp(FTexts.FData[id], p, bytes) == 0);
  });
}

TMsgNotificationList::TTextId TMsgNotificationList::NewText(uint64_t iStart, const char* p, size_t n, bool boolLatin1,
                                                            uint32_t iHash, TLogKindTable::TKindId iKind) {
  const TTextId id = TTextId(FTexts.FStarts.size());
  FTexts.FStarts.push_back(iStart);
  FTexts.FData.push_back(p);
  FTexts.FLengths.push_back(uint32_t(n) | (boolLatin1 ? 0 : TMsgTexts::iWide));
  FTexts.FHashes.push_back(iHash);
  FTexts.FKinds.push_back(iKind);
  if (FLooking) FSlots.Add(id, iHash, FTexts.FStarts.size(), 1024, [this](TTextId t) { return FTexts.FHashes[t]; });
  return id;
}

void TMsgNotificationList::Reconsider() {
  if (FLooking && FMet < FCommits / 8) {
    // Hardly a message met again: each is kept as a new text, and the table that finds them let go.
    FLooking = false;
    FSlots.Clear();
    FRecent.assign(4096, 0);
  } else if (!FLooking && FMet >= FCommits / 2) {
    // Messages repeat again: every text kept so far goes into the table, and they are looked for.
    FLooking = true;
    FRecent = {};
    FSlots.Rebuild(FTexts.FStarts.size(), std::bit_ceil(std::max<size_t>(1024, FTexts.FStarts.size() * 2 + 2)),
                   [this](TTextId t) { return FTexts.FHashes[t]; });
  }
  FCommits = 0;
  FMet = 0;
}

TRecordIndex TMsgNotificationList::Commit(double dtDateTime, size_t iUsed, TTrelIDENotification eNotificationType) {
  iUsed = std::min(iUsed, TMsgTexts::iLongest);
  TChunk& c = FTexts.FChunks.back();
  const size_t w = c.FLatin1 ? 1 : 2;
  const char* const text = c.FData.get() + c.FUsed * w;
  const uint32_t hash = TextHash(text, iUsed * w);
  TTextId id = iNoText;
  if (FLooking) {
    id = FindText(text, iUsed, c.FLatin1, hash);
    FMet += id != iNoText;
  } else {
    // Would the message have been found among the recent ones?
    uint32_t& recent = FRecent[hash % FRecent.size()];
    FMet += recent == hash;
    recent = hash;
  }
  if (++FCommits == iLookingWindow) Reconsider();
  if (id == iNoText) {
    const TLogKindTable::TKindId kind = c.FLatin1
                                            ? FKindTable.IdOfLatin1Message(text, iUsed)
                                            : FKindTable.IdOfMessage(reinterpret_cast<const char16_t*>(text), iUsed);
    id = NewText(c.FBase + c.FUsed, text, iUsed, c.FLatin1, hash, kind);
    c.FUsed += iUsed;
  } else if (FCut && c.FUsed == 0) {
    // The part cut for this message holds nothing: the part it was cut from takes its room back.
    const TCut cut = *FCut;
    FTexts.FChunks.pop_back();
    FTexts.FChunks.back().FCapacity = cut.FCapacity;
    FTexts.FChunks.back().FBytesLeft = cut.FBytesLeft;
    FTexts.FNextBase = cut.FNextBase;
  }
  FCut.reset();
  FChars += iUsed;
  const int32_t record = int32_t(Count());
  TKindUse& use = KindUse(FTexts.FKinds[id]);
  if (use.FRecords++ == 0) use.FFirst = record;
  use.FLast = record;
  AppendRecord(dtDateTime, id, eNotificationType);
  return TRecordIndex(record);
}

void TMsgNotificationList::ReserveBulk(qsizetype iRecords) {
  Reserve(iRecords);
  // As many texts as records, at most: only the pages the texts fill are taken, and where every
  // line is its own text the arrays are not copied as they grow.
  FTexts.FStarts.reserve(size_t(iRecords));
  FTexts.FData.reserve(size_t(iRecords));
  FTexts.FLengths.reserve(size_t(iRecords));
  FTexts.FHashes.reserve(size_t(iRecords));
  FTexts.FKinds.reserve(size_t(iRecords));
  AdviseHugePages(FTimes.data(), FTimes.capacity() * sizeof(double));
  AdviseHugePages(FCategories.data(), FCategories.capacity());
  AdviseHugePages(FTextIds.data(), FTextIds.capacity() * sizeof(TTextId));
}

void TMsgNotificationList::ReleaseLastRoom() {
  if (FTexts.FChunks.empty()) return;
  TChunk& c = FTexts.FChunks.back();
  const size_t usedBytes = c.FUsed * (c.FLatin1 ? 1 : 2);
  // Only a chunk mapped on its own: the pages of one from the allocator may be another's.
  if (c.FMapped) {
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(c.FData.get()) + usedBytes + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(c.FData.get()) + c.FBytesLeft) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }
  // Nothing is put there any more.
  c.FCapacity = c.FUsed;
  c.FBytesLeft = usedBytes;
}

void TMsgNotificationList::Splice(TMsgNotificationList& Other) {
  if (FTimes.empty() && FTexts.FStarts.empty() && FTexts.FChunks.empty() &&
      FTimes.capacity() <= Other.FTimes.capacity()) {
    // An empty store takes Other's as it is.
    FTimes.swap(Other.FTimes);
    FCategories.swap(Other.FCategories);
    FTextIds.swap(Other.FTextIds);
    FTexts.FStarts.swap(Other.FTexts.FStarts);
    FTexts.FData.swap(Other.FTexts.FData);
    FTexts.FLengths.swap(Other.FTexts.FLengths);
    FTexts.FHashes.swap(Other.FTexts.FHashes);
    FTexts.FKinds.swap(Other.FTexts.FKinds);
    FKindUses.swap(Other.FKindUses);
    FSlots.Swap(Other.FSlots);
    std::swap(FLooking, Other.FLooking);
    FRecent.swap(Other.FRecent);
    std::swap(FCommits, Other.FCommits);
    std::swap(FMet, Other.FMet);
    std::swap(FEveryTextUsed, Other.FEveryTextUsed);
    FKindTable.Swap(Other.FKindTable);
    FTexts.FChunks.swap(Other.FTexts.FChunks);
    std::swap(FTexts.FNextBase, Other.FTexts.FNextBase);
    std::swap(FTexts.FChunkBytes, Other.FTexts.FChunkBytes);
    std::swap(FChars, Other.FChars);
    std::swap(FCounts, Other.FCounts);
    FCut.reset();
    Other.Reset();
    return;
  }
  // Other's texts that this store holds already, and how much of Other's text they are.
  const size_t n = Other.FTexts.FStarts.size();
  std::vector<TTextId> map(n, iNoText);
  size_t allBytes = 0, keptBytes = 0;
  for (TTextId e = 0; e < n; ++e) {
    const size_t len = size_t(Other.FTexts.Length(e));
    const size_t bytes = Other.FTexts.Latin1(e) ? len : 2 * len;
    allBytes += bytes;
    map[e] = FindText(Other.FTexts.FData[e], len, Other.FTexts.Latin1(e), Other.FTexts.FHashes[e]);
    if (map[e] != iNoText) keptBytes += bytes;
  }
  const std::vector<TLogKindTable::TKindId> kinds = FKindTable.Absorb(Other.FKindTable);
  if (keptBytes * 2 >= allBytes) {
    // Mostly texts this store holds: the others are copied, and Other's chunks let go.
    for (TTextId e = 0; e < n; ++e) {
      if (map[e] != iNoText) continue;
      const bool boolLatin1 = Other.FTexts.Latin1(e);
      const size_t len = size_t(Other.FTexts.Length(e));
      char* const d = RoomFor(len, boolLatin1, true);
      if (len) std::memcpy(d, Other.FTexts.FData[e], boolLatin1 ? len : 2 * len);
      TChunk& c = FTexts.FChunks.back();
      map[e] = NewText(c.FBase + c.FUsed, d, len, boolLatin1, Other.FTexts.FHashes[e], kinds[Other.FTexts.FKinds[e]]);
      c.FUsed += len;
    }
    FCut.reset();
  } else {
    // Mostly new texts: Other's chunks follow this store's, and its texts stay where they lie. The
    // last chunk of this store is filled no further: the room its texts do not use (most of
    // 2 MiB for each part of a load) goes back to the system.
    if (!Other.FTexts.FChunks.empty()) ReleaseLastRoom();
    FCut.reset();
    const uint64_t shift = FTexts.FNextBase;
    FTexts.FChunks.reserve(FTexts.FChunks.size() + Other.FTexts.FChunks.size());
    for (TChunk& c : Other.FTexts.FChunks) {
      c.FBase += shift;
      FTexts.FChunks.push_back(std::move(c));
    }
    FTexts.FNextBase += Other.FTexts.FNextBase;
    FTexts.FChunkBytes += Other.FTexts.FChunkBytes;
    for (TTextId e = 0; e < n; ++e)
      if (map[e] == iNoText)
        map[e] = NewText(Other.FTexts.FStarts[e] + shift, Other.FTexts.FData[e], size_t(Other.FTexts.Length(e)),
                         Other.FTexts.Latin1(e), Other.FTexts.FHashes[e], kinds[Other.FTexts.FKinds[e]]);
  }
  // Other's records follow this store's.
  const int32_t base = int32_t(Count());
  for (size_t k = 0; k < Other.FKindUses.size(); ++k) {
    const TKindUse& from = Other.FKindUses[k];
    if (from.FRecords == 0) continue;
    TKindUse& to = KindUse(kinds[k]);
    if (to.FRecords == 0) to.FFirst = base + from.FFirst;
    to.FRecords += from.FRecords;
    to.FLast = base + from.FLast;
  }
  FEveryTextUsed = FEveryTextUsed && Other.FEveryTextUsed;
  FTimes.insert(FTimes.end(), Other.FTimes.begin(), Other.FTimes.end());
  FCategories.insert(FCategories.end(), Other.FCategories.begin(), Other.FCategories.end());
  FTextIds.reserve(FTextIds.size() + Other.FTextIds.size());
  for (const TTextId e : Other.FTextIds) FTextIds.push_back(map[e]);
  for (size_t k = 0; k < FCounts.size(); ++k) FCounts[k] += Other.FCounts[k];
  FChars += Other.FChars;
  // Other's records and texts are copied: their pages go back now, not when the load ends.
  ReleaseBuffer(Other.FTimes);
  ReleaseBuffer(Other.FCategories);
  ReleaseBuffer(Other.FTextIds);
  ReleaseBuffer(Other.FTexts.FStarts);
  ReleaseBuffer(Other.FTexts.FData);
  ReleaseBuffer(Other.FTexts.FLengths);
  ReleaseBuffer(Other.FTexts.FHashes);
  ReleaseBuffer(Other.FTexts.FKinds);
  Other.Reset();
}

void TMsgNotificationList::Clear() {
  Reset();
  ++FGeneration;
}

void TMsgNotificationList::Reset() {
  FTimes = {};
  FCategories = {};
  FTextIds = {};
  FTexts.FStarts = {};
  FTexts.FData = {};
  FTexts.FLengths = {};
  FTexts.FHashes = {};
  FTexts.FKinds = {};
  FKindUses = {};
  FSlots.Clear();
  FLooking = true;
  FRecent = {};
  FCommits = 0;
  FMet = 0;
  FEveryTextUsed = true;
  FCut.reset();
  FKindTable.Clear();
  FTexts.FChunks.clear();
  FTexts.FNextBase = 0;
  FTexts.FChunkBytes = 0;
  FChars = 0;
  FCounts.fill(0);
}

std::unique_ptr<const TMsgNotificationList> TMsgNotificationList::Snapshot() const {
  auto s = std::make_unique<TMsgNotificationList>();
  s->FTimes = FTimes;
  s->FCategories = FCategories;
  s->FTextIds = FTextIds;
  s->FTexts.FStarts = FTexts.FStarts;
  s->FTexts.FData = FTexts.FData;
  s->FTexts.FLengths = FTexts.FLengths;
  s->FEveryTextUsed = FEveryTextUsed;
  s->FTexts.FChunks = FTexts.FChunks;
  // Nothing is added to a snapshot: the last chunk's free room stays this store's.
  if (!s->FTexts.FChunks.empty()) s->FTexts.FChunks.back().FCapacity = s->FTexts.FChunks.back().FUsed;
  s->FTexts.FNextBase = FTexts.FNextBase;
  s->FTexts.FChunkBytes = FTexts.FChunkBytes;
  s->FChars = FChars;
  s->FGeneration = FGeneration;
  s->FCounts = FCounts;
  return s;
}

std::unique_ptr<const TMsgNotificationList> TMsgNotificationList::Snapshot(qsizetype iFrom) const {
  auto s = std::make_unique<TMsgNotificationList>();
  iFrom = std::clamp<qsizetype>(iFrom, 0, Count());
  s->FTimes.assign(FTimes.begin() + iFrom, FTimes.end());
  s->FCategories.assign(FCategories.begin() + iFrom, FCategories.end());
  s->FTextIds.assign(FTextIds.begin() + iFrom, FTextIds.end());
  if (s->FTextIds.size() * 4 < FTexts.FStarts.size()) {
    // A few records of many texts (the lines an append writes): only their texts, renumbered in
    // the same order.
    std::vector<TTextId> texts = s->FTextIds;
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    for (TTextId& t : s->FTextIds) t = TTextId(std::lower_bound(texts.begin(), texts.end(), t) - texts.begin());
    for (const TTextId t : texts) {
      s->FTexts.FStarts.push_back(FTexts.FStarts[t]);
      s->FTexts.FData.push_back(FTexts.FData[t]);
      s->FTexts.FLengths.push_back(FTexts.FLengths[t]);
    }
  } else {
    s->FTexts.FStarts = FTexts.FStarts;
    s->FTexts.FData = FTexts.FData;
    s->FTexts.FLengths = FTexts.FLengths;
    s->FEveryTextUsed = FEveryTextUsed && iFrom == 0;
  }
  s->FTexts.FChunks = FTexts.FChunks;
  if (!s->FTexts.FChunks.empty()) s->FTexts.FChunks.back().FCapacity = s->FTexts.FChunks.back().FUsed;
  s->FTexts.FNextBase = FTexts.FNextBase;
  s->FTexts.FChunkBytes = FTexts.FChunkBytes;
  for (const TTextId t : s->FTextIds) s->FChars += uint64_t(s->FTexts.Length(t));
  s->FGeneration = FGeneration;
  return s;
}

const TMsgTexts::TChunk& TMsgTexts::ChunkOf(uint64_t iPos) const {
  auto it =
      std::upper_bound(FChunks.begin(), FChunks.end(), iPos, [](uint64_t p, const TChunk& c) { return p < c.FBase; });
  return *(it - 1);
}

TMsgNotification TMsgNotificationList::Item(TRecordIndex Record) const {
  return TMsgNotification(DateTime(Record), Message(Record).ToString(), NotificationType(Record));
}

size_t TMsgNotificationList::MemoryUsage() const {
  return FTimes.capacity() * sizeof(double) + FCategories.capacity() + FTextIds.capacity() * sizeof(TTextId) +
         FTexts.FStarts.capacity() * sizeof(uint64_t) + FTexts.FData.capacity() * sizeof(const char*) +
         FTexts.FLengths.capacity() * sizeof(uint32_t) + FTexts.FHashes.capacity() * sizeof(uint32_t) +
         FTexts.FKinds.capacity() * sizeof(TLogKindTable::TKindId) + FKindUses.capacity() * sizeof(TKindUse) +
         FSlots.MemoryUsage() + FRecent.capacity() * sizeof(uint32_t) + FTexts.FChunks.capacity() * sizeof(TChunk) +
         FKindTable.MemoryUsage() + FTexts.FChunkBytes;
}
