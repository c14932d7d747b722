#include "TrelLogFileRead.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TrelLogCodecs.h"
#include "TrelLogFileFormat.h"
#include "TrelMemoryAdvice.h"
#include "TrelParallel.h"

using TLogCodecs::DecodeCp1252;
using TLogCodecs::DecodeCp1252To;
using TLogCodecs::DecodeUtf8;
using TLogCodecs::DecodeValidUtf8To;
using TLogCodecs::ValidUtf8;

TLogFilePart::TLogFilePart() : FList(std::make_unique<TMsgNotificationList>()) {}

namespace {

// Bytes a part reads at a time, and below which a file is one part.
constexpr qsizetype iBlockBytes = qsizetype(1) << 20;

// What one pass over a line finds: its first three "|", its first CR, its first and last byte
// outside ASCII (-1: none), and (when looked for) whether it holds a NUL.
struct TScan {
  qsizetype FBar[3];
  int FBars;
  qsizetype FCr, FFirstHigh, FLastHigh;
  bool FNul;
};

template <bool boolNul>
void Scan(const char* s, qsizetype n, TScan& r) {
  r.FBar[0] = r.FBar[1] = r.FBar[2] = -1;
  r.FBars = 0;
  r.FCr = r.FFirstHigh = r.FLastHigh = -1;
  r.FNul = false;
  qsizetype i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if constexpr (boolNul)
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) r.FNul = true;
    unsigned bar = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('|'))));
    const unsigned cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const unsigned high = unsigned(_mm_movemask_epi8(v));
    if (high) {
      if (r.FFirstHigh < 0) r.FFirstHigh = i + std::countr_zero(high);
      r.FLastHigh = i + 31 - std::countl_zero(high);
    }
    if (cr && r.FCr < 0) r.FCr = i + std::countr_zero(cr);
    for (; bar && r.FBars < 3; bar &= bar - 1) r.FBar[r.FBars++] = i + std::countr_zero(bar);
  }
#endif
  for (; i < n; ++i) {
    const char c = s[i];
    if constexpr (boolNul)
      if (c == 0) r.FNul = true;
    if (uint8_t(c) >= 0x80) {
      if (r.FFirstHigh < 0) r.FFirstHigh = i;
      r.FLastHigh = i;
    } else if (c == '|') {
      if (r.FBars < 3) r.FBar[r.FBars++] = i;
    } else if (c == '\r' && r.FCr < 0) {
      r.FCr = i;
    }
  }
}

// Whether valid UTF-8 holds only characters below U+0100: no lead byte past 0xC3.
bool Utf8FitsLatin1(const char* s, qsizetype n) {
  for (qsizetype i = 0; i < n; ++i)
    if (uint8_t(s[i]) >= 0xC4) return false;
  return true;
}

// Valid UTF-8 of characters below U+0100 as Latin-1 at Out; returns the end of what it wrote.
char* DecodeUtf8ToLatin1(const char* s, qsizetype n, char* Out) {
  for (qsizetype i = 0; i < n; ++i) {
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      *Out++ = char(c);
    } else {
      *Out++ = char(((c & 0x1F) << 6) | (uint8_t(s[i + 1]) & 0x3F));
      ++i;
    }
  }
  return Out;
}

// The number fields of a line all of whose field bytes are ASCII, read as ParseLogLine reads
// them: without the blanks around them, a "+" allowed, nothing else.
bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
void Trim(const char*& b, const char*& e) {
  while (b < e && Blank(*b)) ++b;
  while (e > b && Blank(e[-1])) --e;
}
// Eight ASCII digits at p as a number, all at once; false when one of them is no digit.
bool EightDigits(const char* p, uint64_t& v) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if ((((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4))) !=
      0x3333333333333333ull)
    return false;
  w -= 0x3030303030303030ull;
  w = w * 10 + (w >> 8);  // pairs of digits
  w = (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  v = uint32_t(w);
  return true;
}

// A time stamp in the form the writer gives it, "-?I.FFFFFFFFFFFF" with one to seven digits I,
// read exactly as from_chars reads it (the double nearest to it, ties to even) with integer
// arithmetic: a candidate from one division, moved by a unit of its last place until it is the
// nearest. False for any other form, and for the few values the check cannot hold (below 2^-11).
// boolCanonical: I has no leading zero, so that the field is as the writer writes it.
bool ReadFixed12(const char* b, const char* e, double& d, bool& boolCanonical) {
  const bool boolNegative = b < e && *b == '-';
  if (boolNegative) ++b;
  if (e - b < 14 || e[-13] != '.' || e - b > 20) return false;
  const char* const dot = e - 13;
  uint64_t n = 0;
  for (const char* p = b; p < dot; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + uint64_t(*p - '0');
  }
  uint64_t high = 0;
  if (!EightDigits(dot + 1, high)) return false;
  uint64_t low = 0;
  for (const char* p = dot + 9; p < e; ++p) {
    if (*p < '0' || *p > '9') return false;
    low = low * 10 + uint64_t(*p - '0');
  }
  n = n * 1000000000000ull + high * 10000 + low;
  boolCanonical = dot - b == 1 || *b != '0';
  if (n == 0) {
    d = boolNegative ? -0.0 : 0.0;
    return true;
  }
  constexpr uint64_t iScale = 1000000000000ull;
  const double c = double(n) / 1e12;
  uint64_t bits;
  std::memcpy(&bits, &c, sizeof bits);
  const int biased = int((bits >> 52) & 0x7FF);
  const int shift = 1075 - biased;  // c = m * 2^-shift
  if (biased == 0 || shift < 0 || shift > 63) return false;
  uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  for (int k = 0; k < 3; ++k) {
    // n / 10^12 against m / 2^shift: the difference, times 10^12 * 2^shift.
    const __int128 diff = __int128((unsigned __int128)n << shift) - __int128((unsigned __int128)m * iScale);
    const unsigned __int128 twice = (unsigned __int128)(diff < 0 ? -diff : diff) * 2;
    if (twice < iScale || (twice == iScale && (m & 1) == 0)) {
      bits = (uint64_t(biased) << 52) | (m & ((uint64_t(1) << 52) - 1)) | (uint64_t(boolNegative) << 63);
      std::memcpy(&d, &bits, sizeof d);
      return true;
    }
    m += diff > 0 ? 1 : uint64_t(-1);
    if (m < (uint64_t(1) << 52) || m >= (uint64_t(1) << 53)) return false;
  }
  return false;
}

// A time field as the writer writes it, of any length: "-?I.FFFFFFFFFFFF", I without a leading zero.
bool CanonicalTime(const char* b, const char* e) {
  if (b < e && *b == '-') ++b;
  const char* p = b;
  while (p < e && *p >= '0' && *p <= '9') ++p;
  if (p == b || (p - b > 1 && *b == '0') || e - p != 13 || *p != '.') return false;
  for (++p; p < e; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// boolCanonical: the field is as the writer writes it.
bool ReadDouble(const char* b, const char* e, double& d, bool& boolCanonical) {
  boolCanonical = false;
  const char* const from = b;
  const char* const to = e;
  Trim(b, e);
  if (b == e || e - b >= 400) return false;
  if (*b == '+') ++b;
  if (ReadFixed12(b, e, d, boolCanonical)) {
    boolCanonical = boolCanonical && b == from && e == to;
    return true;
  }
  const auto r = std::from_chars(b, e, d);
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(d)) return false;
  boolCanonical = CanonicalTime(from, to);
  return true;
}
bool ReadCategory(const char* b, const char* e, uint8_t& c) {
  Trim(b, e);
  if (b == e || e - b >= 32) return false;
  if (*b == '+') ++b;
  int v = 0;
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e || v < 0 || v > 255) return false;
  c = uint8_t(v);
  return true;
}
bool CategoryOutOfRange(const char* b, const char* e) {
  Trim(b, e);
  if (b < e && (*b == '+' || *b == '-')) ++b;
  if (b == e) return false;
  for (; b < e; ++b)
    if (*b < '0' || *b > '9') return false;
  return true;
}
// A category field as the writer writes it: one to three digits, no leading zero, at most 255.
bool CanonicalCategory(const char* b, const char* e) {
  const qsizetype len = e - b;
  if (len < 1 || len > 3 || (len > 1 && *b == '0')) return false;
  int cat = 0;
  for (; b < e; ++b) {
    if (*b < '0' || *b > '9') return false;
    cat = cat * 10 + (*b - '0');
  }
  return cat <= 255;
}

// Reads the lines of one part into it.
class TPartReader {
 public:
  TPartReader(TLogFilePart& Part, double dCutoff, const TLogPartOptions& Options)
      : FPart(Part), FList(*Part.FList), FCutoff(dCutoff), FOptions(Options) {}

  // A run of bytes ended by LF (the LF left out) or by the end of the file: its lines, ended by
  // CR LF, a lone CR or nothing, as SplitLineBytes cuts them.
  void Segment(const char* s, qsizetype n) {
    TScan sc;
    ScanLine(s, n, sc);
    if (sc.FCr < 0) return Line(s, n, sc);
    if (sc.FCr == n - 1) return Line(s, n - 1, sc);  // CR LF, or a CR at the end of the file
    // Lone CRs (rare; a file of CR-ended lines is all of them): each line up to the next CR on its
    // own, each byte scanned once more, not the rest of the run again for every line.
    for (;;) {
      const void* crp = std::memchr(s, '\r', size_t(n));
      if (!crp) {
        ScanLine(s, n, sc);
        return Line(s, n, sc);
      }
      const qsizetype cr = qsizetype(static_cast<const char*>(crp) - s);
      ScanLine(s, cr, sc);
      Line(s, cr, sc);
      if (cr == n - 1) return;
      s += cr + 1;
      n -= cr + 1;
    }
  }

  void ScanLine(const char* s, qsizetype n, TScan& r) {
    if (FOptions.FFindNul) {
      Scan<true>(s, n, r);
      if (r.FNul) FPart.FNul = true;
    } else {
      Scan<false>(s, n, r);
    }
  }

  // A line over the bound, at iOffset in the file: no record, known by its length and first bytes.
  void Long(uint64_t iOffset, uint64_t iLength, QByteArrayView Head) {
    const qsizetype index = FPart.FLines++;
    FPart.FHashes.push_back(TLogLineFormat::LongLineHash(iLength, Head));
    FPart.FLong.push_back(TLogFilePart::TLongLine{FList.Count(), iOffset, iLength, index});
  }

 private:
  void Line(const char* s, qsizetype n, const TScan& sc) {
    const qsizetype index = FPart.FLines++;
    if (n == 0) {
      FPart.FEmpty.push_back(index);
      return;
    }
    const QByteArrayView raw(s, n);
    if (sc.FBars < 2) return Skipped(raw, sc.FFirstHigh >= 0 && !ValidUtf8(raw));
    const qsizetype p1 = sc.FBar[0], p2 = sc.FBar[1];
    // Anything but three fields of which the number fields are ASCII (an escaped line, a
    // byte-order mark, blanks or digits of another script) is read as ParseLogLine reads it.
    if (sc.FBars > 2 || (sc.FFirstHigh >= 0 && (sc.FFirstHigh < p1 || sc.FLastHigh > p2))) return Slow(raw);
    const qsizetype len = p2 - p1 - 1;
    const char* msg = s + p1 + 1;
    const bool boolHigh = sc.FFirstHigh >= 0;
    uint8_t cat = 255;
    bool ok = true;
    if (!ReadCategory(s + p2 + 1, s + n, cat)) {
      if (CategoryOutOfRange(s + p2 + 1, s + n)) return Skipped(raw, boolHigh && !ValidUtf8(QByteArrayView(msg, len)));
      cat = 255;
      ok = false;
    }
    double dt = 0;
    bool boolCanonical = false;
    if (!ReadDouble(s, s + p1, dt, boolCanonical)) {
      dt = 0;
      ok = false;
    }
    // Straight into the store: Latin-1 where every character fits, else UTF-16.
    bool boolLegacy = false;
    TMsgText text;
    if (!boolHigh) {
      char* const room = FList.Room8(size_t(len));
      if (len) std::memcpy(room, msg, size_t(len));
      text = QLatin1StringView(room, len);
    } else if (ValidUtf8(QByteArrayView(msg, len))) {
      if (Utf8FitsLatin1(msg, len)) {
        char* const room = FList.Room8(size_t(len));
        text = QLatin1StringView(room, DecodeUtf8ToLatin1(msg, len, room));
      } else {
        char16_t* const room = FList.Room(size_t(len));
        text = QStringView(room, DecodeValidUtf8To(QByteArrayView(msg, len), room));
      }
    } else {
      // Rare: decoded aside, then kept at the width it fits.
      FWide.resize(size_t(len));
      const size_t n = size_t(DecodeCp1252To(QByteArrayView(msg, len), FWide.data()) - FWide.data());
      if (FitsLatin1(FWide.data(), n)) {
        char* const room = FList.Room8(n);
        NarrowToLatin1(FWide.data(), n, room);
        text = QLatin1StringView(room, qsizetype(n));
      } else {
        char16_t* const room = FList.Room(n);
        if (n) std::memcpy(room, FWide.data(), n * sizeof(char16_t));
        text = QStringView(room, qsizetype(n));
      }
      boolLegacy = true;
      ++FPart.FLegacyLines;
    }
    const size_t used = size_t(text.size());
    uint64_t hash;
    if (!ok) {
      hash = LogLineHash(raw);
    } else if (!boolLegacy && boolCanonical && CanonicalCategory(s + p2 + 1, s + n)) {
      // TLogLineFormat::LooksCanonical, from what reading the fields found.
      hash = LogLineHash(raw);
    } else {
      // The identity of a record is that of the line this writer writes for it.
      FLine.clear();
      AppendLogLine(FLine, dt, text, cat);
      hash = LogLineHash(QByteArrayView(FLine).chopped(2));
    }
    FPart.FHashes.push_back(hash);
    Keep(ok ? TLogLineResult::Record : TLogLineResult::BadNumber, dt, cat, used, raw);
  }

  void Skipped(QByteArrayView Raw, bool boolLegacy) {
    if (boolLegacy) ++FPart.FLegacyLines;
    FPart.FHashes.push_back(LogLineHash(Raw));
    FPart.FMalformed.push_back(TLogFilePart::TMalformed{FList.Count(), Raw.toByteArray(), false, FPart.FLines - 1});
  }

  // A line decoded whole and read by ParseLogLine.
  void Slow(QByteArrayView Raw) {
    TParsedLogLine parsed;
    parsed.FLegacy = !ValidUtf8(Raw);
    const QString text = parsed.FLegacy ? DecodeCp1252(Raw) : DecodeUtf8(Raw);
    TLogLine line;
    parsed.FLine = text;
    parsed.FResult = ParseLogLine(text, line);
    if (parsed.FResult == TLogLineResult::Skipped) return Skipped(Raw, parsed.FLegacy);
    if (parsed.FLegacy) ++FPart.FLegacyLines;
    parsed.FDateTime = line.FDateTime;
    parsed.FMessage = line.FMessage;
    parsed.FCategory = line.FCategory;
    FPart.FHashes.push_back(TLogLineFormat::ReadLineHash(Raw, parsed));
    const size_t len = size_t(parsed.FMessage.size());
    const char16_t* const units = reinterpret_cast<const char16_t*>(parsed.FMessage.utf16());
    if (FitsLatin1(units, len)) {
      NarrowToLatin1(units, len, FList.Room8(len));
    } else {
      char16_t* room = FList.Room(len);
      if (len) std::memcpy(room, units, len * sizeof(char16_t));
    }
    Keep(parsed.FResult, parsed.FDateTime, parsed.FCategory, len, Raw);
  }

  // A record in the store when it is one as this writer writes it and not expired; a malformed
  // line noted, and in the store too when only a number did not convert and it is not expired.
  void Keep(TLogLineResult eResult, double dt, uint8_t iCategory, size_t iUsed, QByteArrayView Raw) {
    const bool boolInTime = !(FCutoff > dt);
    if (eResult == TLogLineResult::Record && PlausibleDateTime(dt)) {
      if (boolInTime) FList.Commit(dt, iUsed, TTrelIDENotification(iCategory));
      else
        FPart.FExpired.push_back(TLogFilePart::TMalformed{FList.Count(), Raw.toByteArray(), false, FPart.FLines - 1});
      return;
    }
    const bool boolStored = eResult == TLogLineResult::BadNumber && boolInTime && FOptions.FStoreBadNumbers;
    FPart.FMalformed.push_back(
        TLogFilePart::TMalformed{FList.Count(), Raw.toByteArray(), boolStored, FPart.FLines - 1});
    if (boolStored) FList.Commit(dt, iUsed, TTrelIDENotification(iCategory));
  }

  TLogFilePart& FPart;
  TMsgNotificationList& FList;
  const double FCutoff;
  const TLogPartOptions FOptions;
  QByteArray FLine;
  std::u16string FWide;  // a legacy line's message, decoded
};

// Part k of a file: the runs ended by LF that start in (the first LF at or after iStart, iNext]
// (from iStart itself for the first part), read in blocks. Every byte is searched once: a run
// that grows over several blocks is searched from where the last search stopped, and a line over
// the bound is passed over block by block, never held.
bool ReadPart(const TLogByteSource& Source, uint64_t iStart, uint64_t iNext, uint64_t iSize, bool boolFirst,
              TPartReader& Reader, bool& boolWhole, QString& strError) {
  const size_t iMaxLine = size_t(std::max<qsizetype>(1, TLogLineFormat::iMaxLineBytes));
  std::vector<char> buf;
  uint64_t base = iStart;  // the file offset of buf[0]
  size_t len = 0, at = 0;
  size_t searched = 0;  // bytes from at on that hold no LF
  bool boolEnd = false;
  bool boolRunStart = true;  // at begins a run (the part's first byte, or the byte after an LF)
  auto more = [&]() -> bool {
    // What is left of the buffer goes to its front; a block is read behind it.
    if (at > 0) {
      std::memmove(buf.data(), buf.data() + at, len - at);
      base += at;
      len -= at;
      at = 0;
    }
    const uint64_t left = iSize - std::min(iSize, base + len);
    if (left == 0) {
      boolEnd = true;
      return true;
    }
    const size_t want = size_t(std::min<uint64_t>(left, uint64_t(iBlockBytes)));
    if (buf.size() < len + want) buf.resize(std::max(len + want, buf.size() + buf.size() / 2));
    const qsizetype got = Source(base + len, buf.data() + len, qsizetype(want), strError);
    if (got < 0) return false;
    if (got == 0) {
      boolEnd = true;
      boolWhole = false;
    }
    len += size_t(got);
    return true;
  };
  // The next LF from at on, searching only what was not searched yet.
  auto nextLf = [&]() -> const char* {
    const void* lf = at + searched < len ? std::memchr(buf.data() + at + searched, '\n', len - at - searched) : nullptr;
    searched = lf ? 0 : len - at;
    return static_cast<const char*>(lf);
  };
  // The line at at, over the bound: its first bytes kept, the rest read past to its end (CR LF, a
  // lone CR, LF or the end of the file).
  auto passLong = [&]() -> bool {
    const uint64_t start = base + at;
    QByteArray head;
    for (;;) {
      // Its first bytes as they are read (only once each: a CR kept for the next block is in already).
      const uint64_t headEnd = start + uint64_t(head.size());
      if (head.size() < TLogLineFormat::iLongLineHead && base + len > headEnd) {
        const size_t from = size_t(headEnd - base);
        head.append(buf.data() + from,
                    qsizetype(std::min<size_t>(len - from, size_t(TLogLineFormat::iLongLineHead - head.size()))));
      }
      const char* p = buf.data() + at;
      const size_t m = len - at;
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', m));
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', lf ? size_t(lf - p) : m));
      const char* e = cr ? cr : lf;
      // A CR at the very end of what is read may begin CR LF: the next block tells.
      if (!e || (e == cr && size_t(cr - buf.data()) + 1 == len && !boolEnd)) {
        if (boolEnd) {
          Reader.Long(start, base + len - start, head);
          at = len;
          return true;
        }
        at = e ? len - 1 : len;
        if (!more()) return false;
        continue;
      }
      const size_t end = size_t(e - buf.data());
      Reader.Long(start, base + end - start, head);
      at = end + 1;
      if (e == cr && at < len && buf[at] == '\n') ++at;
      boolRunStart = buf[at - 1] == '\n';
      searched = 0;
      return true;
    }
  };
  // The lines of buf[at, to) one by one, each ended by a lone CR or by to (a CR right before to
  // ends its line, as CR LF does): those over the bound passed over, the others read.
  auto lines = [&](size_t to) {
    for (;;) {
      const void* crp = std::memchr(buf.data() + at, '\r', to - at);
      const size_t end = crp ? size_t(static_cast<const char*>(crp) - buf.data()) : to;
      const size_t n = end - at;
      if (n > iMaxLine)
        Reader.Long(base + at, n,
                    QByteArrayView(buf.data() + at, qsizetype(std::min<size_t>(n, TLogLineFormat::iLongLineHead))));
      else Reader.Segment(buf.data() + at, qsizetype(crp ? n + 1 : n));
      at = crp ? end + 1 : to;
      if (!crp || at == to) return;
    }
  };
  if (!boolFirst) {
    // The run that holds iStart is the part before's; when no LF follows up to iNext, no run
    // starts in this part at all.
    for (;;) {
      if (const char* lf = nextLf()) {
        at = size_t(lf - buf.data()) + 1;
        searched = 0;
        break;
      }
      at = len;
      searched = 0;
      if (boolEnd || base + len > iNext) return true;
      if (!more()) return false;
    }
  }
  for (;;) {
    if (base + at >= iSize || (boolRunStart && base + at > iNext)) return true;
    if (const char* lf = nextLf()) {
      const size_t end = size_t(lf - buf.data());
      if (end - at > iMaxLine) lines(end);
      else Reader.Segment(buf.data() + at, qsizetype(end - at));
      at = end + 1;
      boolRunStart = true;
      continue;
    }
    if (boolEnd) {
      if (len - at > iMaxLine) lines(len);
      else if (at < len) Reader.Segment(buf.data() + at, qsizetype(len - at));
      return true;
    }
    if (len - at > iMaxLine) {
      // The lines ended by a lone CR in it go first (not at the last byte, which may begin CR LF);
      // what follows the last of them, longer than the bound, is passed over.
      if (const void* cr = memrchr(buf.data() + at, '\r', len - at - 1)) {
        lines(size_t(static_cast<const char*>(cr) - buf.data()) + 1);
        searched = len - at;
        boolRunStart = false;
        continue;
      }
      if (!passLong()) return false;
      continue;
    }
    if (!more()) return false;
  }
}

}  // namespace

bool ReadLogParts(const TLogByteSource& Source, uint64_t iFrom, uint64_t iSize, double dCutoff, unsigned iThreads,
                  std::vector<TLogFilePart>& Parts, bool& boolWhole, QString& strError,
                  const TLogPartOptions& Options) {
  boolWhole = true;
  const uint64_t bytes = iSize > iFrom ? iSize - iFrom : 0;
  const uint64_t threads = iThreads ? iThreads : UsableCores();
  const uint64_t want = std::max<uint64_t>(1, std::min<uint64_t>(threads, bytes / uint64_t(iBlockBytes)));
  Parts.clear();
  Parts.resize(size_t(want));
  std::vector<QString> errors(static_cast<size_t>(want));
  std::vector<char> whole(static_cast<size_t>(want), 1);
  std::vector<char> ok(static_cast<size_t>(want), 0);
  ParallelFor(int64_t(want), unsigned(want), [&](int64_t k, unsigned) {
    const uint64_t start = iFrom + bytes / want * uint64_t(k);
    const uint64_t next = k + 1 == int64_t(want) ? iSize : iFrom + bytes / want * uint64_t(k + 1);
    TLogFilePart& part = Parts[size_t(k)];
    // Room for the records and hashes of the part, reserved, not touched: only what is used
    // becomes resident. The first part's room is for the whole file, so that it takes the
    // others' records and hashes as they lie; the others' for their share and half as much again.
    const uint64_t share = k == 0 ? bytes : bytes / want + bytes / want / 2;
    part.FList->ReserveBulk(qsizetype(share / 24 + 16));
    part.FHashes.reserve(size_t(share / 24 + 16));
    AdviseHugePages(part.FHashes.data(), part.FHashes.capacity() * sizeof(uint64_t));
    TPartReader reader(part, dCutoff, Options);
    bool boolAll = true;
    ok[size_t(k)] = ReadPart(Source, start, next, iSize, k == 0, reader, boolAll, errors[size_t(k)]);
    whole[size_t(k)] = boolAll;
  });
  for (size_t k = 0; k < size_t(want); ++k) {
    if (!ok[k]) {
      strError = errors[k];
      Parts.clear();
      return false;
    }
    if (!whole[k]) boolWhole = false;
  }
  return true;
}
