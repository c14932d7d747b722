#include "TrelLogCodecs.h"

#include <QStringDecoder>
#include <cstring>

namespace TLogCodecs {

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

char16_t* DecodeCp1252To(QByteArrayView b, char16_t* Out) {
  for (qsizetype i = 0; i < b.size(); ++i) {
    const uint8_t c = uint8_t(b[i]);
    *Out++ = (c >= 0x80 && c < 0xA0) ? Cp1252High[c - 0x80] : char16_t(c);
  }
  return Out;
}

char16_t* DecodeValidUtf8To(QByteArrayView b, char16_t* Out) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  const auto* end = p + b.size();
  while (p < end) {
    const uint8_t c = *p;
    if (c < 0x80) {
      *Out++ = c;
      ++p;
    } else if (c < 0xE0) {
      *Out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if (c < 0xF0) {
      *Out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else {
      const char32_t cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
      *Out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      *Out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      p += 4;
    }
  }
  return Out;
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
                    std::vector<size_t>* LegacyLines) {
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

}  // namespace TLogCodecs

using namespace TLogCodecs;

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
