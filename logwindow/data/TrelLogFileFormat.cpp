#include "TrelLogFileFormat.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "TrelLogging.h"
#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"
#include "TrelPrivateFiles.h"

namespace {

// The mark of an escaped line: its fourth field.
constexpr char16_t chMark = u'\\';

// UTF-16 to UTF-8 straight into the output; a lone surrogate becomes U+FFFD.
void AppendUtf8(QByteArray& Out, QStringView s) {
  const qsizetype n = s.size();
  const char16_t* p = s.utf16();
  qsizetype i = 0;
  while (i < n) {
    // ASCII runs, the common case, in one append.
    qsizetype j = i;
    while (j < n && p[j] < 0x80) ++j;
    if (j > i) {
      const qsizetype old = Out.size();
      Out.resize(old + (j - i));
      char* d = Out.data() + old;
      for (qsizetype k = i; k < j; ++k) *d++ = char(p[k]);
      i = j;
      if (i >= n) break;
    }
    char32_t cp = p[i++];
    if (cp >= 0xD800 && cp < 0xDC00 && i < n && p[i] >= 0xDC00 && p[i] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    char buf[4];
    int len;
    if (cp < 0x800) {
      buf[0] = char(0xC0 | (cp >> 6));
      buf[1] = char(0x80 | (cp & 0x3F));
      len = 2;
    } else if (cp < 0x10000) {
      buf[0] = char(0xE0 | (cp >> 12));
      buf[1] = char(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = char(0x80 | (cp & 0x3F));
      len = 3;
    } else {
      buf[0] = char(0xF0 | (cp >> 18));
      buf[1] = char(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = char(0x80 | ((cp >> 6) & 0x3F));
      buf[3] = char(0x80 | (cp & 0x3F));
      len = 4;
    }
    Out.append(buf, len);
  }
}

// A message written plainly in one pass: UTF-16 to UTF-8 into room made once (at most three
// bytes a code unit), looking for the characters that need the escaped form on the way. Returns
// false, Out as it was, when it finds one. The same bytes as AppendUtf8.
bool AppendPlainUtf8(QByteArray& Out, QStringView s) {
  const qsizetype old = Out.size();
  const qsizetype n = s.size();
  Out.resize(old + 3 * n);
  char* d = Out.data() + old;
  const char16_t* p = s.utf16();
  qsizetype i = 0;
  while (i < n) {
    const char16_t u = p[i];
    if (u < 0x80) {
      if (u == u'|' || u == u'\r' || u == u'\n') {
        Out.resize(old);
        return false;
      }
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
  Out.resize(d - Out.constData());
  return true;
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

// Windows-1252's 0x80..0x9F; the five unassigned bytes map to the same C1 code points, as
// Windows itself does.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(QByteArrayView b) {
  QString s(b.size(), Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(s.data());
  for (qsizetype i = 0; i < b.size(); ++i) {
    const uint8_t c = uint8_t(b[i]);
    d[i] = (c >= 0x80 && c < 0xA0) ? Cp1252High[c - 0x80] : char16_t(c);
  }
  return s;
}

// The lines of bytes, split as SplitLogLines splits a text.
std::vector<std::pair<qsizetype, qsizetype>> SplitLineBytes(QByteArrayView b) {
  std::vector<std::pair<qsizetype, qsizetype>> lines;
  const char* p = b.data();
  const qsizetype n = b.size();
  lines.reserve(size_t(n / 64 + 1));
  qsizetype start = 0;
  while (start < n) {
    const void* lfp = std::memchr(p + start, '\n', size_t(n - start));
    const qsizetype lf = lfp ? qsizetype(static_cast<const char*>(lfp) - p) : -1;
    const qsizetype pieceEnd = lf < 0 ? n : lf;
    bool crlf = false;
    for (;;) {
      const void* crp = std::memchr(p + start, '\r', size_t(pieceEnd - start));
      if (!crp) break;
      const qsizetype at = qsizetype(static_cast<const char*>(crp) - p);
      lines.emplace_back(start, at - start);
      if (at + 1 == lf) {  // CR LF
        start = lf + 1;
        crlf = true;
        break;
      }
      start = at + 1;
    }
    if (crlf) continue;
    if (lf < 0) {
      if (start < n) lines.emplace_back(start, n - start);
      break;
    }
    lines.emplace_back(start, lf - start);
    start = lf + 1;
  }
  return lines;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool ValidUtf8(QByteArrayView b) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  const auto* end = p + b.size();
  while (p < end) {
    // Eight ASCII bytes at a time, the common case.
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080u) break;
      p += 8;
    }
    if (p >= end) break;
    const uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
    else return false;
    if (end - p <= n) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    p += n + 1;
  }
  return true;
}

QString DecodeUtf8(QByteArrayView b) {
  // A byte-order mark inside the file is a character.
  QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  return d(b);
}

// Whole lines of a file (no UTF-16 byte-order mark) as text: each line that is valid UTF-8 is
// UTF-8, each other one Windows-1252; Lines, when given, are their spans in b, and iLegacy counts
// the Windows-1252 ones. LegacyLines, when given, gets the index of each of them.
QString DecodeLines(QByteArrayView b, const std::vector<std::pair<qsizetype, qsizetype>>* Lines, qsizetype& iLegacy,
                    std::vector<size_t>* LegacyLines = nullptr) {
  if (ValidUtf8(b)) return DecodeUtf8(b);  // the common case: all of it UTF-8
  QString s;
  std::vector<std::pair<qsizetype, qsizetype>> own;
  if (!Lines) Lines = &(own = SplitLineBytes(b));
  s.clear();
  s.reserve(b.size());
  qsizetype at = 0;
  for (size_t k = 0; k < Lines->size(); ++k) {
    const auto [from, len] = (*Lines)[k];
    s += QLatin1String(b.data() + at, from - at);  // the line ends before it: CR, LF
    const QByteArrayView line = b.sliced(from, len);
    if (ValidUtf8(line)) {
      s += DecodeUtf8(line);
    } else {
      s += DecodeCp1252(line);
      ++iLegacy;
      if (LegacyLines) LegacyLines->push_back(k);
    }
    at = from + len;
  }
  s += QLatin1String(b.data() + at, b.size() - at);
  return s;
}

QByteArray EncodeCp1252(QStringView s) {
  QByteArray b(s.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t u = s[i].unicode();
    char c = '?';
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) c = char(u);
    else
      for (int k = 0; k < 32; ++k)
        if (Cp1252High[k] == u) c = char(0x80 + k);
    b[i] = c;
  }
  return b;
}

constexpr size_t iHashSeed = 0x7e1d0c5a;

}  // namespace

uint64_t LogLineHash(QByteArrayView Bytes) { return uint64_t(qHash(Bytes, iHashSeed)); }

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
  // The integer part, then the point and twelve digits.
  char digits[32];
  int nd = 0;
  do {
    digits[nd++] = char('0' + q % 10);
    q /= 10;
  } while (q);
  while (nd < 13) digits[nd++] = '0';
  for (int i = nd - 1; i >= 12; --i) *p++ = digits[i];
  *p++ = '.';
  for (int i = 11; i >= 0; --i) *p++ = digits[i];
  return p;
}

void AppendLogLine(QByteArray& Out, double dtDateTime, QStringView strMessage, uint8_t iCategory) {
  char buf[400];
  char* end = FormatFixed12(buf, dtDateTime);
  if (!end) end = buf;  // out of range of any date: an empty field
  *end++ = '|';
  Out.append(buf, end - buf);
  const bool escaped = !AppendPlainUtf8(Out, strMessage);
  if (escaped) AppendEscaped(Out, strMessage);
  char tail[16];
  char* t = tail;
  *t++ = '|';
  t = std::to_chars(t, tail + sizeof tail, int(iCategory)).ptr;
  if (escaped) {
    *t++ = '|';
    *t++ = char(chMark);
  }
  *t++ = '\r';
  *t++ = '\n';
  Out.append(tail, t - tail);
}

QString FormatLogLine(double dtDateTime, QStringView strMessage, uint8_t iCategory) {
  QByteArray b;
  AppendLogLine(b, dtDateTime, strMessage, iCategory);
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
    Line.FCategory = 255;
    ok = false;
  }
  return ok ? TLogLineResult::Record : TLogLineResult::BadNumber;
}

QString DecodeLogFile(const QByteArray& Bytes, qsizetype* iLegacyLines) {
  const auto b = QByteArrayView(Bytes);
  if (iLegacyLines) *iLegacyLines = 0;
  if (b.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d(b.sliced(2));
  }
  if (b.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d(b.sliced(2));
  }
  qsizetype legacy = 0;
  QString s = DecodeLines(b.startsWith("\xEF\xBB\xBF") ? b.sliced(3) : b, nullptr, legacy);
  if (iLegacyLines) *iLegacyLines = legacy;
  return s;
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
// Records one worker formats at a time: a few MiB of text.
constexpr qsizetype iBlockRecords = 32768;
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

// Whether a record's line is already in the form AppendLogLine gives it: a time stamp with twelve
// decimals, a plain message and a category 0..255, all UTF-8. Lines another writer wrote
// differently (fewer decimals, blanks, escapes) are not.
bool LooksCanonical(QByteArrayView b) {
  const char* p = b.data();
  const qsizetype n = b.size();
  qsizetype i = 0;
  if (i < n && p[i] == '-') ++i;
  const qsizetype intFrom = i;
  while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
  if (i == intFrom || (i - intFrom > 1 && p[intFrom] == '0') || i >= n || p[i] != '.') return false;
  ++i;
  for (int k = 0; k < 12; ++k, ++i)
    if (i >= n || p[i] < '0' || p[i] > '9') return false;
  if (i >= n || p[i] != '|') return false;
  const qsizetype last = b.lastIndexOf('|');
  if (last <= i || b.sliced(i + 1, last - i - 1).contains('|')) return false;
  const qsizetype catLen = n - last - 1;
  if (catLen < 1 || catLen > 3 || (catLen > 1 && p[last + 1] == '0')) return false;
  int cat = 0;
  for (qsizetype k = last + 1; k < n; ++k) {
    if (p[k] < '0' || p[k] > '9') return false;
    cat = cat * 10 + (p[k] - '0');
  }
  return cat <= 255;
}

// The identity of a line as read: a record's is that of the line this writer writes for it, so
// that a record reads the same whoever wrote it last; any other line's is its bytes'.
uint64_t ReadLineHash(QByteArrayView Raw, const TParsedLogLine& Line) {
  if (Line.FResult != TLogLineResult::Record) return LogLineHash(Raw);
  if (!Line.FLegacy && LooksCanonical(Raw)) return LogLineHash(Raw);
  QByteArray b;
  AppendLogLine(b, Line.FDateTime, Line.FMessage, Line.FCategory);
  return LogLineHash(QByteArrayView(b).chopped(2));
}

// The same for a line of bytes not yet read.
uint64_t RawLineHash(QByteArrayView Raw) {
  const bool boolUtf8 = ValidUtf8(Raw);
  if (boolUtf8 && LooksCanonical(Raw)) return LogLineHash(Raw);
  const QString text = boolUtf8 ? DecodeUtf8(Raw) : DecodeCp1252(Raw);
  TLogLine parsed;
  TParsedLogLine line;
  line.FLegacy = !boolUtf8;
  line.FResult = ParseLogLine(text, parsed);
  line.FDateTime = parsed.FDateTime;
  line.FMessage = parsed.FMessage;
  line.FCategory = parsed.FCategory;
  return ReadLineHash(Raw, line);
}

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

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// The system's reason for a failure when it gave one, else the file's own.
QString ReasonOf(const QFileDevice& File, int iErrno) {
  if (iErrno != 0) return QString::fromLocal8Bit(std::strerror(iErrno));
  return File.errorString();
}

// Writes the store's records and, before the record each names, the extra lines (sorted by
// FBefore), in one step; Hashes, when given, gets LogLineHash of every line written, in order.
bool WriteLines(const QString& strFileName, const TMsgNotificationList& List, const std::vector<TLogExtraLine>& Extra,
                std::vector<uint64_t>* Hashes, QString& strError, unsigned iThreads) {
  const QString folder = QFileInfo(strFileName).absolutePath();
  if (!MakePrivateFolder(folder)) {
    strError = QString::fromLatin1("cannot create the folder \"%1\"").arg(folder);
    return false;
  }
  const bool boolExisted = QFileInfo::exists(strFileName);
  QSaveFile file(strFileName);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) {
    strError = ReasonOf(file, errno);
    return false;
  }
  MakeNewFilePrivate(file, boolExisted);
  // Blocks of records are formatted side by side, a round at a time, and written in order.
  const qsizetype n = List.Count();
  const qsizetype blocks = std::max<qsizetype>(1, (n + iBlockRecords - 1) / iBlockRecords);
  const qsizetype width = std::max<qsizetype>(1, std::min<qsizetype>(ThreadsOf(iThreads), blocks));
  std::vector<QByteArray> bufs(static_cast<size_t>(width));
  std::vector<std::vector<uint64_t>> hashes(static_cast<size_t>(width));
  if (Hashes) {
    Hashes->clear();
    Hashes->reserve(size_t(n) + Extra.size());
  }
  auto firstExtra = [&](qsizetype iBefore) {
    return std::lower_bound(Extra.begin(), Extra.end(), iBefore,
                            [](const TLogExtraLine& e, qsizetype b) { return e.FBefore < b; });
  };
  for (qsizetype first = 0; first < blocks; first += width) {
    const qsizetype count = std::min(width, blocks - first);
    ParallelFor(count, unsigned(count), [&](qsizetype k, unsigned) {
      QByteArray& buf = bufs[size_t(k)];
      std::vector<uint64_t>& h = hashes[size_t(k)];
      buf.resize(0);
      h.clear();
      const qsizetype from = (first + k) * iBlockRecords;
      const qsizetype to = std::min(n, from + iBlockRecords);
      const bool last = first + k == blocks - 1;
      auto extra = firstExtra(from);
      auto line = [&](qsizetype iStart) {
        if (Hashes) h.push_back(RawLineHash(QByteArrayView(buf).sliced(iStart, buf.size() - iStart - 2)));
      };
      // A plain record's line as AppendLogLine writes it is UTF-8 and canonical: its bytes are
      // its identity without reading them again.
      auto record = [&](qsizetype iStart) {
        if (!Hashes) return;
        const QByteArrayView l = QByteArrayView(buf).sliced(iStart, buf.size() - iStart - 2);
        h.push_back(l.front() != '|' && !l.endsWith("|\\") ? LogLineHash(l) : RawLineHash(l));
      };
      auto extrasBefore = [&](qsizetype i) {
        for (; extra != Extra.end() && (extra->FBefore <= i || (last && i == to)); ++extra) {
          const qsizetype start = buf.size();
          buf += extra->FLine;
          buf += "\r\n";
          line(start);
        }
      };
      for (qsizetype i = from; i < to; ++i) {
        extrasBefore(i);
        const qsizetype start = buf.size();
        AppendLogLine(buf, List.DateTime(i), List.Message(i), uint8_t(List.NotificationType(i)));
        record(start);
      }
      if (last) extrasBefore(to);
    });
    for (qsizetype k = 0; k < count; ++k) {
      const QByteArray& buf = bufs[size_t(k)];
      errno = 0;
      if (file.write(buf) != buf.size()) {
        strError = ReasonOf(file, errno);
        file.cancelWriting();
        return false;
      }
      if (Hashes) Hashes->insert(Hashes->end(), hashes[size_t(k)].begin(), hashes[size_t(k)].end());
    }
  }
  errno = 0;
  if (!file.commit()) {
    strError = ReasonOf(file, errno);
    return false;
  }
  return true;
}

}  // namespace

bool WriteLogFile(const QString& strFileName, const TMsgNotificationList& List, QString& strError, unsigned iThreads) {
  return WriteLines(strFileName, List, {}, nullptr, strError, iThreads);
}

// ---------------------------------------------------------------------------------------------
// TLogFileKeeper
// ---------------------------------------------------------------------------------------------

int TLogFileKeeper::iQuietMs = 2000;
int TLogFileKeeper::iMaxDelayMs = 30000;
int TLogFileKeeper::iLockWaitMs = 20000;

namespace {

// A lock older than this is taken for one left by an instance that hangs; a lock left by a
// process that is gone is taken over at once.
constexpr int iStaleLockMs = 120000;
constexpr int iStaleTemporarySeconds = 600;
constexpr qsizetype iTailBytes = 65536;

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A multiset of hashes: each Take takes one copy not yet taken. The copies of a hash lie side by
// side once sorted; the first of them counts those taken.
class THashBag {
 public:
  explicit THashBag(const std::vector<uint64_t>& Sorted) : FHashes(Sorted), FTaken(Sorted.size(), 0) {}
  bool Take(uint64_t h) {
    const auto it = std::lower_bound(FHashes.begin(), FHashes.end(), h);
    if (it == FHashes.end() || *it != h) return false;
    const size_t first = size_t(it - FHashes.begin());
    const size_t next = first + FTaken[first];
    if (next >= FHashes.size() || FHashes[next] != h) return false;
    ++FTaken[first];
    return true;
  }

 private:
  const std::vector<uint64_t>& FHashes;
  std::vector<uint32_t> FTaken;
};

}  // namespace

TLogFileKeeper::TLogFileKeeper(QString strFileName) : FFileName(std::move(strFileName)) {}

TLogFileKeeper::~TLogFileKeeper() { StopBackgroundSaves(); }

TLogFileKeeper::TIdentity TLogFileKeeper::IdentityOf() const {
  const QByteArray path = QFile::encodeName(FFileName);
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TIdentity();
  const TIdentity id = IdentityOf(fd);
  ::close(fd);
  return id;
}

TLogFileKeeper::TIdentity TLogFileKeeper::IdentityOf(int fd) {
  TIdentity id;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    id.FExists = true;
    id.FDev = uint64_t(st.st_dev);
    id.FIno = uint64_t(st.st_ino);
    id.FSize = uint64_t(st.st_size);
    id.FMtime = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    id.FCtime = uint64_t(st.st_ctim.tv_sec) * 1000000000u + uint64_t(st.st_ctim.tv_nsec);
    // The end of the file too: a file replaced within the clock's tick by one of the same size
    // in a reused inode still differs there.
    QByteArray tail(qsizetype(std::min<uint64_t>(id.FSize, iTailBytes)), Qt::Uninitialized);
    const ssize_t got = ::pread(fd, tail.data(), size_t(tail.size()), off_t(id.FSize - uint64_t(tail.size())));
    id.FTail = got == ssize_t(tail.size()) ? LogLineHash(tail) : ~uint64_t(0);
  }
  return id;
}

TLogFileKeeper::TReadResult TLogFileKeeper::Read(std::deque<TLogPiece>& Pieces, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  Pieces.clear();
  QFile file(FFileName);
  if (!file.exists()) {
    FIdentity = TIdentity();
    FKnown.clear();
    return TReadResult::Missing;
  }
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    // Not known: at the next save every line found there is kept.
    strError = ReasonOf(file, errno);
    return TReadResult::Failed;
  }
  // The identity of the file as opened: one put in its place meanwhile is not taken for it.
  const TIdentity before = IdentityOf(file.handle());
  const QByteArray bytes = file.readAll();
  const TIdentity after = IdentityOf(file.handle());
  file.close();
  Pieces = ParseLogFile(bytes);
  FKnown.clear();
  for (const TLogPiece& p : Pieces) FKnown.insert(FKnown.end(), p.FHashes.begin(), p.FHashes.end());
  FKnownSorted = false;
  // Written to in place while being read: the next save reads it again.
  FIdentity = before == after && before.FSize == uint64_t(bytes.size()) ? before : TIdentity();
  return TReadResult::Read;
}

void TLogFileKeeper::KeepLine(const TMsgNotificationList& List, QByteArray Line) {
  const std::lock_guard<std::mutex> guard(FMutex);
  if (List.Generation() != FGeneration)
    for (TLogExtraLine& e : FExtra) e.FBefore = 0;
  FGeneration = List.Generation();
  const double order = List.Count() ? List.DateTime(List.Count() - 1) : -HUGE_VAL;
  FExtra.push_back(TLogExtraLine{List.Count(), std::move(Line), order});
}

bool TLogFileKeeper::Save(const TMsgNotificationList& List, QString& strError) {
  return SaveLocked(List, false, strError);
}

bool TLogFileKeeper::SaveLocked(const TMsgNotificationList& List, bool boolBackground, QString& strError) {
  const std::lock_guard<std::mutex> guard(FMutex);
  const QString folder = QFileInfo(FFileName).absolutePath();
  if (!MakePrivateFolder(folder)) {
    strError = QString::fromLatin1("cannot create the folder \"%1\"").arg(folder);
    return false;
  }
  // One instance at a time reads, merges and replaces the file. A lock that cannot be made (a
  // read-only or full folder) does not stop the save: the write itself says what is wrong.
  QLockFile lock(FFileName + L1(".lock"));
  lock.setStaleLockTime(iStaleLockMs);
  const bool boolLocked = lock.tryLock(iLockWaitMs);
  if (!boolLocked && lock.error() == QLockFile::LockFailedError && boolBackground) {
    strError = L1("another instance holds its lock");
    return false;
  }
  if (boolLocked) RemoveStaleTemporaries();
  const qsizetype n = List.Count();
  std::vector<TLogExtraLine> extra = FExtra;
  if (List.Generation() != FGeneration)
    for (TLogExtraLine& e : extra) e.FBefore = 0;  // the store was cleared: its records are gone
  for (TLogExtraLine& e : extra) e.FBefore = std::min(e.FBefore, n);
  // A line placed after the last record of an earlier save (a background save's snapshot) goes
  // after the records added since that are stamped no later than it: another instance's line
  // stamped later than the snapshot's end may be older than what this one recorded meanwhile.
  const qsizetype settled = List.Generation() != FGeneration ? 0 : FSettled;
  if (settled >= 0 && settled < n) {
    for (TLogExtraLine& e : extra)
      if (e.FBefore == settled)
        while (e.FBefore < n && List.DateTime(e.FBefore) <= e.FOrder) ++e.FBefore;
    std::stable_sort(extra.begin(), extra.end(),
                     [](const TLogExtraLine& x, const TLogExtraLine& y) { return x.FBefore < y.FBefore; });
  }

  const TIdentity current = IdentityOf();
  if (current.FExists && !(current == FIdentity)) {
    // Written by another instance since this one last read or wrote it: its lines that this one
    // never read nor wrote are kept; the lines kept before stay while the file still has them.
    QFile file(FFileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
      strError = L1("it cannot be read to keep what another instance wrote: ") + ReasonOf(file, errno);
      return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) bytes = DecodeLogFile(bytes).toUtf8();
    const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : bytes;
    // The lines that are not empty, as views into the file's bytes.
    std::vector<QByteArrayView> lines;
    {
      const auto spans = SplitLineBytes(body);
      lines.reserve(spans.size());
      for (const auto& [from, len] : spans)
        if (len) lines.push_back(body.sliced(from, len));
    }
    std::vector<uint64_t> fileHashes(lines.size());
    constexpr size_t iHashBlock = 65536;
    ParallelFor(int64_t((lines.size() + iHashBlock - 1) / iHashBlock),
                boolBackground ? std::max(1u, UsableCores() - 1) : 0, [&](int64_t k, unsigned) {
                  const size_t to = std::min(lines.size(), size_t(k + 1) * iHashBlock);
                  for (size_t i = size_t(k) * iHashBlock; i < to; ++i) fileHashes[i] = RawLineHash(lines[i]);
                });
    if (!FKnownSorted) {
      std::sort(FKnown.begin(), FKnown.end());
      FKnownSorted = true;
    }
    THashBag known(FKnown);
    std::vector<size_t> foreign;
    for (size_t i = 0; i < lines.size(); ++i)
      if (!known.Take(fileHashes[i])) foreign.push_back(i);
    std::vector<TLogExtraLine> kept;
    if (!extra.empty()) {
      std::vector<uint64_t> sortedFile = fileHashes;
      std::sort(sortedFile.begin(), sortedFile.end());
      THashBag inFile(sortedFile);
      for (TLogExtraLine& e : extra)
        if (inFile.Take(RawLineHash(e.FLine))) kept.push_back(std::move(e));
    }
    // Each new line goes before the first record stamped later, in the order of the file.
    qsizetype at = 0;
    double order = kept.empty() ? -HUGE_VAL : kept.back().FOrder;
    for (size_t i : foreign) {
      QByteArray line = lines[i].toByteArray();
      // A record is written as this writer writes it, any other line as it was (in UTF-8).
      const QString text = ValidUtf8(line) ? DecodeUtf8(line) : DecodeCp1252(line);
      TLogLine parsed;
      const TLogLineResult r = ParseLogLine(text, parsed);
      if (r == TLogLineResult::Record) {
        while (at < n && List.DateTime(at) <= parsed.FDateTime) ++at;
        order = parsed.FDateTime;
        if (!LooksCanonical(line)) {
          line.clear();
          AppendLogLine(line, parsed.FDateTime, parsed.FMessage, parsed.FCategory);
          line.chop(2);
        }
      } else if (!ValidUtf8(line)) {
        line = text.toUtf8();
      }
      kept.push_back(TLogExtraLine{at, std::move(line), order});
    }
    // In time order where they go before the same record; ties keep the order they had.
    std::stable_sort(kept.begin(), kept.end(), [](const TLogExtraLine& x, const TLogExtraLine& y) {
      return x.FBefore != y.FBefore ? x.FBefore < y.FBefore : x.FOrder < y.FOrder;
    });
    extra = std::move(kept);
  }
  std::vector<uint64_t> written;
  // In the background one core is left to the GUI thread.
  const unsigned threads = boolBackground ? std::max(1u, UsableCores() - 1) : 0;
  if (!WriteLines(FFileName, List, extra, &written, strError, threads)) return false;
  FKnown = std::move(written);
  FKnownSorted = false;
  FExtra = std::move(extra);
  FGeneration = List.Generation();
  FSettled = n;
  FIdentity = IdentityOf();
  return true;
}

void TLogFileKeeper::RemoveStaleTemporaries() const {
  // A save killed while writing leaves its temporary file (the log's name and six characters)
  // beside the log. Under the lock no save of another instance is under way; one this old is
  // a dead one's.
  const QFileInfo log(FFileName);
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-iStaleTemporarySeconds);
  const QFileInfoList found =
      QDir(log.absolutePath()).entryInfoList({log.fileName() + L1(".??????")}, QDir::Files | QDir::Hidden);
  for (const QFileInfo& f : found)
    if (f.suffix() != L1("lock") && f.lastModified().toUTC() < before) QFile::remove(f.absoluteFilePath());
}

void TLogFileKeeper::StartBackgroundSaves(const TMsgNotificationList& List) {
  StopBackgroundSaves();
  FWatched = &List;
  FSeen = FSaved = {List.Count(), List.Generation()};
  FDirtySince = 0;
  FStop = false;
  FWorker = std::thread([this] { WorkerLoop(); });
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(250);
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { Tick(); });
  FTimer->start();
}

void TLogFileKeeper::StopBackgroundSaves() {
  FTimer.reset();
  if (FWorker.joinable()) {
    {
      const std::lock_guard<std::mutex> guard(FJobMutex);
      FStop = true;
    }
    FWake.notify_all();
    FWorker.join();
  }
  FJob.reset();
  FWatched = nullptr;
}

int TLogFileKeeper::BackgroundSaves() const {
  const std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(FJobMutex));
  return FBackgroundSaves;
}

void TLogFileKeeper::Tick() {
  if (!FWatched) return;
  const int64_t now = MonotonicMs();
  const std::pair<qsizetype, uint64_t> state{FWatched->Count(), FWatched->Generation()};
  if (state != FSeen) {
    FSeen = state;
    FLastChange = now;
  }
  {
    const std::lock_guard<std::mutex> guard(FJobMutex);
    if (FBusy) return;
    if (FFailed) {
      // Tried again after another quiet period.
      FFailed = false;
      FSaved = {-1, 0};
      FLastChange = now;
      FDirtySince = now;
    }
  }
  if (state == FSaved) {
    FDirtySince = 0;
    return;
  }
  if (!FDirtySince) FDirtySince = now;
  if (now - FLastChange < iQuietMs && now - FDirtySince < iMaxDelayMs) return;
  // Records are only appended: the snapshot copies 16 bytes a record and shares the texts.
  std::unique_ptr<const TMsgNotificationList> job = FWatched->Snapshot();
  FSaved = state;
  FDirtySince = 0;
  {
    const std::lock_guard<std::mutex> guard(FJobMutex);
    FJob = std::move(job);
    FBusy = true;
  }
  FWake.notify_all();
}

void TLogFileKeeper::GiveWay() { setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10); }

void TLogFileKeeper::WorkerLoop() {
  GiveWay();
  std::unique_lock<std::mutex> lock(FJobMutex);
  for (;;) {
    FWake.wait(lock, [this] { return FStop || FJob; });
    if (FStop) return;
    std::unique_ptr<const TMsgNotificationList> job = std::move(FJob);
    lock.unlock();
    QString strError;
    const bool ok = SaveLocked(*job, true, strError);
    job.reset();
    lock.lock();
    FBusy = false;
    ++FBackgroundSaves;
    if (ok) {
      FFailReported = false;
      continue;
    }
    FFailed = true;
    // Said once until a save succeeds again; a lock held by another instance is only waited out.
    if (!FFailReported && strError != L1("another instance holds its lock")) {
      FFailReported = true;
      qCWarning(lcTrelIDENotifications, "cannot write the log file \"%s\" (%s); the file there is left as it was",
                qPrintable(FFileName), qPrintable(strError));
    }
  }
}
