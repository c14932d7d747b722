#include "TrelLogFileFormat.h"

#include <QHashFunctions>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TrelLogCodecs.h"
#include "TrelParallel.h"

using TLogCodecs::AppendUtf8;
using TLogCodecs::DecodeCp1252;
using TLogCodecs::DecodeLines;
using TLogCodecs::DecodeUtf8;
using TLogCodecs::EncodeCp1252;
using TLogCodecs::SplitLineBytes;
using TLogCodecs::ValidUtf8;

namespace {

// The mark of an escaped line: its fourth field.
constexpr char16_t chMark = u'\\';

#if defined(__SSE2__)
// What NarrowAscii16 found in sixteen code units.
enum class TNarrowed { NotAscii, Special, Bytes };

// The sixteen units at p as bytes in Bytes when all are ASCII, and whether one of them is '|',
// CR or LF (which the plain form cannot hold).
inline TNarrowed NarrowAscii16(const char16_t* p, __m128i& Bytes) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return TNarrowed::NotAscii;
  Bytes = _mm_packus_epi16(a, b);
  const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(Bytes, _mm_set1_epi8('|')), _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\r'))),
                   _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\n')));
  return _mm_movemask_epi8(special) != 0 ? TNarrowed::Special : TNarrowed::Bytes;
}
#endif

// A message written plainly in one pass: UTF-16 to UTF-8 at d, which has room for three bytes a
// code unit, looking for the characters that need the escaped form on the way. Returns the end
// of what it wrote, or nullptr when it finds one. The same bytes as AppendUtf8.
char* PutPlainUtf8(char* d, QStringView s) {
  const qsizetype n = s.size();
  const char16_t* p = s.utf16();
  qsizetype i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Sixteen units a step while they are ASCII: narrowed at once, and searched for the three
    // characters at once. The room left holds 3 * (n - i) >= 48 bytes more.
    __m128i bytes;
    if (n - i >= 16) {
      const TNarrowed r = NarrowAscii16(p + i, bytes);
      if (r == TNarrowed::Special) return nullptr;
      if (r == TNarrowed::Bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), bytes);
        d += 16;
        i += 16;
        continue;
      }
    }
    // The last few units of a longer message as the sixteen that end it, when those are ASCII:
    // the ones already written among them were written one byte each, right before d, and are
    // written again the same.
    if (n >= 16 && n - i < 16) {
      const TNarrowed r = NarrowAscii16(p + n - 16, bytes);
      if (r == TNarrowed::Special) return nullptr;
      if (r == TNarrowed::Bytes) {
        d -= i - (n - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), bytes);
        return d + 16;
      }
    }
#endif
    const char16_t u = p[i];
    if (u < 0x80) {
      if (u == u'|' || u == u'\r' || u == u'\n') return nullptr;
      *d++ = char(u);
      ++i;
      continue;
    }
    char32_t cp = p[i++];
    if (cp >= 0xD800 && cp < 0xDC00 && i < n && p[i] >= 0xDC00 && p[i] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *d++ = char(0xC0 | (cp >> 6));
      *d++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *d++ = char(0xE0 | (cp >> 12));
      *d++ = char(0x80 | ((cp >> 6) & 0x3F));
      *d++ = char(0x80 | (cp & 0x3F));
    } else {
      *d++ = char(0xF0 | (cp >> 18));
      *d++ = char(0x80 | ((cp >> 12) & 0x3F));
      *d++ = char(0x80 | ((cp >> 6) & 0x3F));
      *d++ = char(0x80 | (cp & 0x3F));
    }
  }
  return d;
}

// The same for Latin-1 text: ASCII as it is, sixteen bytes a step, any other character as two bytes.
char* PutPlainUtf8(char* d, QLatin1StringView s) {
  const qsizetype n = s.size();
  const char* p = s.data();
  qsizetype i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('|')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    if (_mm_movemask_epi8(special) != 0) return nullptr;
    if (_mm_movemask_epi8(v) != 0) {
      for (qsizetype k = i; k < i + 16; ++k) {
        const uint8_t b = uint8_t(p[k]);
        if (b < 0x80) {
          *d++ = char(b);
        } else {
          *d++ = char(0xC0 | (b >> 6));
          *d++ = char(0x80 | (b & 0x3F));
        }
      }
      continue;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    d += 16;
  }
#endif
  for (; i < n; ++i) {
    const uint8_t b = uint8_t(p[i]);
    if (b < 0x80) {
      if (b == '|' || b == '\r' || b == '\n') return nullptr;
      *d++ = char(b);
    } else {
      *d++ = char(0xC0 | (b >> 6));
      *d++ = char(0x80 | (b & 0x3F));
    }
  }
  return d;
}

char* PutPlainUtf8(char* d, TMsgText s) {
  return s.IsLatin1() ? PutPlainUtf8(d, s.Latin1()) : PutPlainUtf8(d, s.Utf16());
}

void AppendEscaped(QByteArray& Out, QStringView s) {
  QString e;
  e.reserve(s.size() + 8);
  for (QChar c : s) {
    switch (c.unicode()) {
      case u'\\': e += QLatin1String("\\\\"); break;
      case u'|': e += QLatin1String("\\p"); break;
      case u'\r': e += QLatin1String("\\r"); break;
      case u'\n': e += QLatin1String("\\n"); break;
      default: e += c;
    }
  }
  AppendUtf8(Out, e);
}

void Unescape(QStringView s, QString& Out) {
  Out.clear();
  Out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c != u'\\' || i + 1 >= s.size()) {
      Out += c;
      continue;
    }
    const char16_t n = s[i + 1].unicode();
    switch (n) {
      case u'\\': Out += QChar(u'\\'); break;
      case u'p': Out += QChar(u'|'); break;
      case u'r': Out += QChar(u'\r'); break;
      case u'n': Out += QChar(u'\n'); break;
      default:  // not written by us: kept as it stands
        Out += c;
        Out += QChar(n);
    }
    ++i;
  }
}

// A number field as ASCII, without surrounding blanks; false when it holds other characters.
bool AsciiField(QStringView f, char* buf, size_t cap, size_t& len) {
  f = f.trimmed();
  if (f.isEmpty() || size_t(f.size()) >= cap) return false;
  for (qsizetype i = 0; i < f.size(); ++i) {
    const char16_t u = f[i].unicode();
    if (u >= 0x80) return false;
    buf[i] = char(u);
  }
  len = size_t(f.size());
  return true;
}

bool ReadDouble(QStringView f, double& d) {
  // Room for the longest field AppendLogLine writes: any finite double to 12 decimals.
  char buf[400];
  size_t len = 0;
  if (!AsciiField(f, buf, sizeof buf, len)) return false;
  const char* b = buf;
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, buf + len, d);
  return r.ec == std::errc() && r.ptr == buf + len && std::isfinite(d);
}

bool ReadCategory(QStringView f, uint8_t& c) {
  char buf[32];
  size_t len = 0;
  if (!AsciiField(f, buf, sizeof buf, len)) return false;
  const char* b = buf;
  if (*b == '+') ++b;
  int v = 0;
  const auto r = std::from_chars(b, buf + len, v);
  if (r.ec != std::errc() || r.ptr != buf + len || v < 0 || v > 255) return false;
  c = uint8_t(v);
  return true;
}

// A category field that ReadCategory refused but that is a whole number: one the store cannot
// hold (negative, or over 255). Such a line was not written by this writer, and rewriting it with
// another number would change it.
bool CategoryOutOfRange(QStringView f) {
  f = f.trimmed();
  qsizetype i = 0;
  if (i < f.size() && (f[i] == u'+' || f[i] == u'-')) ++i;
  if (i == f.size()) return false;
  for (; i < f.size(); ++i)
    if (f[i] < u'0' || f[i] > u'9') return false;
  return true;
}

}  // namespace

QByteArray LogLineBytes(const TParsedLogLine& Line) {
  return Line.FLegacy ? EncodeCp1252(Line.FLine) : Line.FLine.toUtf8();
}

char* FormatFixed12(char* Out, double dValue) {
  uint64_t bits;
  std::memcpy(&bits, &dValue, sizeof bits);
  const int biased = int((bits >> 52) & 0x7FF);
  // Normal numbers below 2^52: the value is m * 2^-shift with shift from 1 to 1022.
  if (biased == 0 || biased >= 1023 + 52) {
    // to_chars ignores the locale: the decimal separator is always a period.
    const auto r = std::to_chars(Out, Out + 399, dValue, std::chars_format::fixed, 12);
    return r.ec == std::errc() ? r.ptr : nullptr;
  }
  const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  const int shift = 1023 + 52 - biased;
  // The value times 10^12, exactly, is m * 10^12 / 2^shift (m * 10^12 < 2^93); rounded to the
  // nearest integer, ties to even, as to_chars rounds the exact value.
  const unsigned __int128 n = (unsigned __int128)m * 1000000000000ull;
  uint64_t q;
  if (shift >= 128) {
    q = 0;  // far below half a unit of the last decimal
  } else {
    const unsigned __int128 whole = n >> shift;
    const unsigned __int128 rest = n - (whole << shift);
    const unsigned __int128 half = (unsigned __int128)1 << (shift - 1);
    // Values from about 1.8e7 on need more than 64 bits of digits: to_chars writes them.
    if (whole >> 63) {
      const auto r = std::to_chars(Out, Out + 399, dValue, std::chars_format::fixed, 12);
      return r.ec == std::errc() ? r.ptr : nullptr;
    }
    q = uint64_t(whole);
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  char* p = Out;
  if (bits >> 63) *p++ = '-';
  // The integer part, then the point and twelve digits, two digits a step.
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint64_t whole = q / 1000000000000ull, frac = q % 1000000000000ull;
  char digits[24];
  char* const end = digits + sizeof digits;
  char* w = end;
  while (whole >= 100) {
    w -= 2;
    std::memcpy(w, pairs + 2 * (whole % 100), 2);
    whole /= 100;
  }
  if (whole >= 10) {
    w -= 2;
    std::memcpy(w, pairs + 2 * whole, 2);
  } else {
    *--w = char('0' + whole);
  }
  std::memcpy(p, w, size_t(end - w));
  p += end - w;
  *p++ = '.';
  // Two halves of six digits, each cut in three pairs: short chains of divisions, side by side.
  auto six = [](char* Out6, uint32_t v) {
    const uint32_t r = v % 10000;
    std::memcpy(Out6, pairs + 2 * (v / 10000), 2);
    std::memcpy(Out6 + 2, pairs + 2 * (r / 100), 2);
    std::memcpy(Out6 + 4, pairs + 2 * (r % 100), 2);
  };
  six(p, uint32_t(frac / 1000000));
  six(p + 6, uint32_t(frac % 1000000));
  return p + 12;
}

char* PutLogLineAfterTime(char* Out, TMsgText Message, uint8_t iCategory) {
  *Out++ = '|';
  char* e = PutPlainUtf8(Out, Message);
  if (!e) return nullptr;
  *e++ = '|';
  e = std::to_chars(e, e + 8, int(iCategory)).ptr;
  *e++ = '\r';
  *e++ = '\n';
  return e;
}

char* PutLogLine(char* Out, double dtDateTime, TMsgText Message, uint8_t iCategory) {
  char* d = FormatFixed12(Out, dtDateTime);
  if (!d) d = Out;  // out of range of any date: an empty field
  return PutLogLineAfterTime(d, Message, iCategory);
}

void AppendLogLine(QByteArray& Out, double dtDateTime, TMsgText Message, uint8_t iCategory) {
  // Room for the line made once, cut to what was written at the end.
  const qsizetype old = Out.size();
  Out.resize(old + LogLineRoom(Message.size()));
  char* const start = Out.data() + old;
  if (char* e = PutLogLine(start, dtDateTime, Message, iCategory)) {
    Out.resize(e - Out.constData());
    return;
  }
  char* d = FormatFixed12(start, dtDateTime);
  if (!d) d = start;
  *d++ = '|';
  Out.resize(d - Out.constData());
  // Rare (a message holding "|", CR or LF): Latin-1 widened for it.
  QString wide;
  AppendEscaped(Out, Message.Wide(wide));
  char tail[16];
  char* t = tail;
  *t++ = '|';
  t = std::to_chars(t, tail + sizeof tail, int(iCategory)).ptr;
  *t++ = '|';
  *t++ = char(chMark);
  *t++ = '\r';
  *t++ = '\n';
  Out.append(tail, t - tail);
}

QString FormatLogLine(double dtDateTime, TMsgText Message, uint8_t iCategory) {
  QByteArray b;
  AppendLogLine(b, dtDateTime, Message, iCategory);
  b.chop(2);
  return QString::fromUtf8(b);
}

namespace {
// The first '|' at or after from: a plain loop, as the fields before and after the message are a
// few characters long and a library search costs more to set up than to run over them.
qsizetype ShortFieldEnd(QStringView strLine, qsizetype from) {
  const char16_t* p = strLine.utf16();
  for (qsizetype i = from, n = strLine.size(); i < n; ++i)
    if (p[i] == u'|') return i;
  return -1;
}
}  // namespace

TLogLineResult ParseLogLine(QStringView strLine, TLogLine& Line) {
  // A byte-order mark inside the file (another file's start, appended) is not part of the line.
  while (!strLine.isEmpty() && strLine.front() == QChar(0xFEFF)) strLine = strLine.sliced(1);
  const qsizetype p1 = ShortFieldEnd(strLine, 0);
  if (p1 < 0) return TLogLineResult::Skipped;
  const qsizetype p2 = strLine.indexOf(u'|', p1 + 1);
  if (p2 < 0) return TLogLineResult::Skipped;
  const qsizetype p3 = ShortFieldEnd(strLine, p2 + 1);
  QStringView catField;
  if (p3 < 0) {
    Line.FMessage = strLine.mid(p1 + 1, p2 - p1 - 1);
    catField = strLine.mid(p2 + 1);
  } else {
    // Four fields, the last the mark: an escaped line. Anything else is skipped.
    if (strLine.size() != p3 + 2 || strLine[p3 + 1] != chMark) return TLogLineResult::Skipped;
    Unescape(strLine.mid(p1 + 1, p2 - p1 - 1), Line.FBuffer);
    Line.FMessage = Line.FBuffer;
    catField = strLine.mid(p2 + 1, p3 - p2 - 1);
  }
  bool ok = true;
  if (!ReadDouble(strLine.left(p1), Line.FDateTime)) {
    Line.FDateTime = 0;
    ok = false;
  }
  if (!ReadCategory(catField, Line.FCategory)) {
    if (CategoryOutOfRange(catField)) return TLogLineResult::Skipped;
    Line.FCategory = 255;
    ok = false;
  }
  return ok ? TLogLineResult::Record : TLogLineResult::BadNumber;
}
std::vector<std::pair<qsizetype, qsizetype>> SplitLogLines(QStringView strText) {
  std::vector<std::pair<qsizetype, qsizetype>> lines;
  const qsizetype n = strText.size();
  lines.reserve(size_t(n / 64 + 1));
  qsizetype start = 0;
  // Vectorised searches for LF, then for a CR within each piece: lone CRs are rare.
  while (start < n) {
    qsizetype lf = strText.indexOf(u'\n', start);
    const qsizetype pieceEnd = lf < 0 ? n : lf;
    for (;;) {
      const qsizetype cr = strText.mid(start, pieceEnd - start).indexOf(u'\r');
      if (cr < 0) break;
      const qsizetype at = start + cr;
      if (at + 1 == lf) {  // CR LF
        lines.emplace_back(start, at - start);
        start = lf + 1;
        goto next;
      }
      lines.emplace_back(start, at - start);
      start = at + 1;
    }
    if (lf < 0) {
      if (start < n) lines.emplace_back(start, n - start);
      break;
    }
    lines.emplace_back(start, lf - start);
    start = lf + 1;
  next:;
  }
  return lines;
}

namespace {
// Bytes below which a file is parsed by one thread.
constexpr qsizetype iParsePieceBytes = qsizetype(1) << 20;

unsigned ThreadsOf(unsigned iThreads) { return iThreads ? iThreads : UsableCores(); }

void ParsePiece(TLogPiece& Piece, const std::vector<size_t>& LegacyLines) {
  const auto lines = SplitLogLines(Piece.FText);
  Piece.FLines.resize(lines.size());
  for (size_t k : LegacyLines)
    if (k < lines.size()) Piece.FLines[k].FLegacy = true;
  TLogLine line;
  for (size_t i = 0; i < lines.size(); ++i) {
    TParsedLogLine& out = Piece.FLines[i];
    const QStringView strLine = QStringView(Piece.FText).mid(lines[i].first, lines[i].second);
    out.FLine = strLine;
    if (strLine.isEmpty()) {
      out.FEmpty = true;
      continue;
    }
    out.FResult = ParseLogLine(strLine, line);
    if (out.FResult == TLogLineResult::Skipped) continue;  // no fields: nothing of it is kept
    out.FDateTime = line.FDateTime;
    out.FCategory = line.FCategory;
    if (!line.FBuffer.isEmpty() && line.FMessage.data() == line.FBuffer.constData()) {
      // An escaped line: its text lives in a buffer the piece keeps.
      Piece.FEscaped.push_back(std::move(line.FBuffer));
      line.FBuffer = QString();
      out.FMessage = Piece.FEscaped.back();
    } else {
      out.FMessage = line.FMessage;
    }
  }
}
}  // namespace

namespace {
using TLogLineFormat::ReadLineHash;

// Decodes and reads whole lines of a file without a UTF-16 byte-order mark.
void ReadPiece(QByteArrayView b, TLogPiece& Piece) {
  const auto lines = SplitLineBytes(b);
  std::vector<size_t> legacy;
  Piece.FText = DecodeLines(b, &lines, Piece.FLegacyLines, &legacy);
  ParsePiece(Piece, legacy);
  Piece.FHashes.reserve(lines.size());
  const bool aligned = lines.size() == Piece.FLines.size();  // always: both split alike
  for (size_t i = 0; i < Piece.FLines.size(); ++i) {
    const TParsedLogLine& line = Piece.FLines[i];
    if (line.FEmpty) continue;
    Piece.FHashes.push_back(aligned ? ReadLineHash(b.sliced(lines[i].first, lines[i].second), line)
                                    : ReadLineHash(LogLineBytes(line), line));
  }
}
}  // namespace

std::deque<TLogPiece> ParseLogFile(const QByteArray& Bytes, unsigned iThreads) {
  std::deque<TLogPiece> pieces;
  const auto all = QByteArrayView(Bytes);
  if (all.startsWith("\xFF\xFE") || all.startsWith("\xFE\xFF")) {
    pieces.resize(1);
    TLogPiece& p = pieces[0];
    p.FText = DecodeLogFile(Bytes);
    ParsePiece(p, {});
    for (const TParsedLogLine& l : p.FLines)
      if (!l.FEmpty) p.FHashes.push_back(ReadLineHash(l.FLine.toUtf8(), l));
    return pieces;
  }
  const QByteArrayView b = all.startsWith("\xEF\xBB\xBF") ? all.sliced(3) : all;
  const qsizetype want = std::min<qsizetype>(ThreadsOf(iThreads), std::max<qsizetype>(1, b.size() / iParsePieceBytes));
  // Pieces end just after an LF: always the end of a line, and of a UTF-8 character.
  std::vector<std::pair<qsizetype, qsizetype>> spans;
  qsizetype from = 0;
  for (qsizetype k = 1; k <= want && from < b.size(); ++k) {
    qsizetype to = b.size();
    if (k < want) {
      const qsizetype at = std::max(from, b.size() / want * k);
      const void* nl = std::memchr(b.data() + at, '\n', size_t(b.size() - at));
      to = nl ? qsizetype(static_cast<const char*>(nl) - b.data()) + 1 : b.size();
    }
    spans.emplace_back(from, to - from);
    from = to;
  }
  if (spans.empty()) spans.emplace_back(0, 0);
  pieces.resize(spans.size());
  ParallelFor(qsizetype(spans.size()), unsigned(want), [&](qsizetype k, unsigned) {
    ReadPiece(b.sliced(spans[size_t(k)].first, spans[size_t(k)].second), pieces[size_t(k)]);
  });
  return pieces;
}
