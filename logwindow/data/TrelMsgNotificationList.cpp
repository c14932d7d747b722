#include "TrelMsgNotificationList.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TrelMemoryAdvice.h"

namespace {
constexpr size_t iChunkChars = size_t(1) << 20;  // 2 MiB of text a chunk

// A chunk for a store filled in bulk: mapped on a 2 MiB boundary and advised as a huge page, so
// that filling it costs one page fault rather than 512 (a large load fills hundreds of them). The
// first chunk of a store (all that a small log fills), any other size, or a mapping refused, is
// allocated as Add allocates: only the pages texts fill are taken.
std::shared_ptr<char16_t[]> BulkChunk(size_t iChars, bool boolFirst) {
  constexpr size_t iHuge = size_t(2) << 20;
  const size_t bytes = iChars * sizeof(char16_t);
  if (!boolFirst && bytes % iHuge == 0) {
    void* m = ::mmap(nullptr, bytes + iHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      // The mapping cut to the aligned part.
      auto* base = static_cast<char*>(m);
      const size_t head = (iHuge - reinterpret_cast<uintptr_t>(base) % iHuge) % iHuge;
      if (head) ::munmap(base, head);
      if (iHuge - head) ::munmap(base + head + bytes, iHuge - head);
      ::madvise(base + head, bytes, MADV_HUGEPAGE);
      return std::shared_ptr<char16_t[]>(reinterpret_cast<char16_t*>(base + head),
                                         [bytes](char16_t* p) { ::munmap(p, bytes); });
    }
  }
  return std::shared_ptr<char16_t[]>(new char16_t[iChars]);
}
}  // namespace

TMsgNotificationList::TMsgNotificationList() = default;
TMsgNotificationList::~TMsgNotificationList() = default;

char16_t* TMsgNotificationList::AddRoom(size_t n) {
  if (FChunks.empty() || FChunks.back().FCapacity - FChunks.back().FUsed < n) {
    // A message never straddles chunks, so that reading it copies nothing.
    const size_t cap = std::max(iChunkChars, n);
    // Not zeroed: the pages are touched only as texts fill them.
    FChunks.push_back(TChunk{std::shared_ptr<char16_t[]>(new char16_t[cap]), FNextBase, cap, 0});
    FNextBase += cap;
  }
  TChunk& c = FChunks.back();
  return c.FData.get() + c.FUsed;
}

qsizetype TMsgNotificationList::Add(double dtDateTime, QStringView strMsg, TTrelIDENotification eNotificationType) {
  const size_t n = size_t(strMsg.size());
  char16_t* const d = AddRoom(n);
  if (n) std::memcpy(d, strMsg.utf16(), n * sizeof(char16_t));
  return Commit(dtDateTime, n, eNotificationType);
}

qsizetype TMsgNotificationList::AddRecorded(double dtDateTime, QStringView strMsg,
                                            TTrelIDENotification eNotificationType) {
  const size_t n = size_t(strMsg.size());
  char16_t* const d = AddRoom(n);
  const char16_t* const s = strMsg.utf16();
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
    boolCR = _mm_movemask_epi8(found) != 0;
    k = n;
  }
#endif
  for (; k < n; ++k) {
    d[k] = s[k];
    boolCR |= s[k] == u'\r';
  }
  // Rare: the pairs replaced in place, from the left, as QString::replace does.
  if (boolCR)
    for (k = 0; k + 1 < n; ++k)
      if (d[k] == u'\r' && d[k + 1] == u'\n') {
        d[k] = u'\\';
        d[++k] = u'n';
      }
  return Commit(dtDateTime, n, eNotificationType);
}

char16_t* TMsgNotificationList::Room(size_t iMax) {
  if (FChunks.empty() || FChunks.back().FCapacity - FChunks.back().FUsed < iMax) {
    const size_t cap = std::max(iChunkChars, iMax);
    FChunks.push_back(TChunk{BulkChunk(cap, FChunks.empty()), FNextBase, cap, 0});
    FNextBase += cap;
  }
  TChunk& c = FChunks.back();
  return c.FData.get() + c.FUsed;
}

qsizetype TMsgNotificationList::Commit(double dtDateTime, size_t iUsed, TTrelIDENotification eNotificationType) {
  TChunk& c = FChunks.back();
  const uint64_t pos = c.FBase + c.FUsed;
  c.FUsed += iUsed;
  FRecords.push_back(TRec{dtDateTime, pos | (uint64_t(uint8_t(eNotificationType)) << 56)});
  FCategories.push_back(uint8_t(eNotificationType));
  ++FCounts[uint8_t(eNotificationType)];
  return qsizetype(FRecords.size()) - 1;
}

void TMsgNotificationList::ReserveBulk(qsizetype iRecords) {
  Reserve(iRecords);
  AdviseHugePages(FRecords.data(), FRecords.capacity() * sizeof(TRec));
  AdviseHugePages(FCategories.data(), FCategories.capacity());
}

void TMsgNotificationList::Splice(TMsgNotificationList& Other) {
  // Other's text space goes behind this one's: its positions move by this store's extent.
  const uint64_t shift = FNextBase;
  FChunks.reserve(FChunks.size() + Other.FChunks.size());
  for (TChunk& c : Other.FChunks) {
    c.FBase += shift;
    FChunks.push_back(std::move(c));
  }
  FNextBase += Other.FNextBase;
  if (FRecords.empty() && FRecords.capacity() <= Other.FRecords.capacity()) {
    FRecords.swap(Other.FRecords);
    FCategories.swap(Other.FCategories);
    for (TRec& r : FRecords) r.FPacked += shift;
  } else {
    FRecords.reserve(FRecords.size() + Other.FRecords.size());
    for (const TRec& r : Other.FRecords) FRecords.push_back(TRec{r.FDateTime, r.FPacked + shift});
    FCategories.insert(FCategories.end(), Other.FCategories.begin(), Other.FCategories.end());
  }
  for (size_t k = 0; k < FCounts.size(); ++k) FCounts[k] += Other.FCounts[k];
  Other.FRecords = {};
  Other.FCategories = {};
  Other.FChunks = {};
  Other.FNextBase = 0;
  Other.FCounts.fill(0);
}

void TMsgNotificationList::Clear() {
  FRecords.clear();
  FRecords.shrink_to_fit();
  FCategories.clear();
  FCategories.shrink_to_fit();
  FChunks.clear();
  FNextBase = 0;
  ++FGeneration;
  FCounts.fill(0);
}

std::unique_ptr<const TMsgNotificationList> TMsgNotificationList::Snapshot() const {
  auto s = std::make_unique<TMsgNotificationList>();
  s->FRecords = FRecords;
  s->FCategories = FCategories;
  s->FChunks = FChunks;
  // Nothing is added to a snapshot: the last chunk's free room stays this store's.
  if (!s->FChunks.empty()) s->FChunks.back().FCapacity = s->FChunks.back().FUsed;
  s->FNextBase = FNextBase;
  s->FGeneration = FGeneration;
  s->FCounts = FCounts;
  return s;
}

std::unique_ptr<const TMsgNotificationList> TMsgNotificationList::Snapshot(qsizetype iFrom) const {
  auto s = std::make_unique<TMsgNotificationList>();
  iFrom = std::clamp<qsizetype>(iFrom, 0, Count());
  s->FRecords.assign(FRecords.begin() + iFrom, FRecords.end());
  s->FCategories.assign(FCategories.begin() + iFrom, FCategories.end());
  s->FChunks = FChunks;
  if (!s->FChunks.empty()) s->FChunks.back().FCapacity = s->FChunks.back().FUsed;
  s->FNextBase = FNextBase;
  s->FGeneration = FGeneration;
  return s;
}

const TMsgNotificationList::TChunk& TMsgNotificationList::ChunkOf(uint64_t iPos) const {
  auto it =
      std::upper_bound(FChunks.begin(), FChunks.end(), iPos, [](uint64_t p, const TChunk& c) { return p < c.FBase; });
  return *(it - 1);
}

QStringView TMsgNotificationList::Message(qsizetype i) const {
  const uint64_t start = Start(i);
  const TChunk& c = ChunkOf(start);
  const uint64_t chunkEnd = c.FBase + c.FUsed;
  uint64_t end = chunkEnd;
  if (size_t(i) + 1 < FRecords.size()) end = std::min(end, Start(i + 1));
  // An empty message at the very end of a full chunk has its start there too.
  if (end < start) end = start;
  return QStringView(c.FData.get() + (start - c.FBase), qsizetype(end - start));
}

TMsgNotification TMsgNotificationList::Item(qsizetype i) const {
  return TMsgNotification(DateTime(i), Message(i).toString(), NotificationType(i));
}

size_t TMsgNotificationList::MemoryUsage() const {
  size_t bytes = FRecords.capacity() * sizeof(TRec) + FCategories.capacity() + FChunks.capacity() * sizeof(TChunk);
  for (const TChunk& c : FChunks) bytes += c.FCapacity * sizeof(char16_t);
  return bytes;
}
