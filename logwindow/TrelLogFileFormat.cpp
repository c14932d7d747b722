/*
 * Turns log records into lines of bytes and back. On the way out, WriteLogFile has blocks of
 * records formatted through AppendLogLine, which chooses the plain or the escaped form by the
 * message's characters, and hands the blocks to the file in record order. On the way in,
 * ParseLogFile cuts the bytes into pieces, decodes them, splits them into lines and reads those
 * with ParseLogLine. The parsed messages are views into the text and escape buffers of their
 * piece, so a piece must outlive them and its text must stay unchanged.
 */
#include "TrelLogFileFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "TrelMsgNotificationList.h"
#include "TrelParallel.h"

namespace {

// The mark of an escaped line: its fourth field.
constexpr char16_t chMark = u'\\';

// A backslash alone does not call for escaping, because an unmarked line is read back without
// unescaping: the message C:\new is written and read as it stands.
bool NeedsEscape(QStringView s) {
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u == u'|' || u == u'\r' || u == u'\n') return true;
  }
  return false;
}

// UTF-16 to UTF-8 straight into the output; a lone surrogate becomes U+FFFD.
void AppendUtf8(QByteArray& Out, QStringView s) {
  const qsizetype n = s.size();
  const char16_t* p = s.utf16();
  qsizetype i = 0;
  while (i < n) {
    // ASCII runs, the common case, in one append.
    qsizetype j = i;
    while (j < n && p[j] < 0x80) ++j;
    // The output grows once for the whole run and is then filled in place, one byte per character.
    if (j > i) {
      const qsizetype old = Out.size();
      Out.resize(old + (j - i));
      char* d = Out.data() + old;
      for (qsizetype k = i; k < j; ++k) *d++ = char(p[k]);
      i = j;
      if (i >= n) break;
    }
    char32_t cp = p[i++];
    // A high surrogate joins with the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. The check on i keeps a high surrogate at the end of the text from reading
    // past it.
    if (cp >= 0xD800 && cp < 0xDC00 && i < n && p[i] >= 0xDC00 && p[i] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    char buf[4];
    int len;
    // There is no one-byte case here: the run above has consumed the ASCII characters, so cp is at
    // least 0x80.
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

// The backslash is doubled as well, so that one already in the message cannot be taken for the
// start of an escape: a|b\p becomes a\pb\\p, and Unescape gives back the original.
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

// Works in one pass from the left, which is what keeps \\p apart from \p: the first two characters
// give a backslash and the p follows as plain text. Replacing the escapes one kind after another
// would turn it into a bar.
void Unescape(QStringView s, QString& Out) {
  Out.clear();
  Out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    // A backslash at the very end has no partner and is kept as a character.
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
    // Steps over the second character of the pair, which the switch has already dealt with.
    ++i;
  }
}

// A number field as ASCII, without surrounding blanks; false when it holds other characters.
bool AsciiField(QStringView f, char* buf, size_t cap, size_t& len) {
  f = f.trimmed();
  // A field that passes has at least one character, so callers may look at buf[0]. The buffer gets
  // no terminator; len marks its end.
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
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over first.
  if (*b == '+') ++b;
  const auto r = std::from_chars(b, buf + len, d);
  // The whole field must be used up, so 45000.5x fails. The finite check is needed because
  // from_chars also accepts the words inf and nan.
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
  // The value is read as an int and checked before it is narrowed, so 256 is refused instead of
  // wrapping round to category 0.
  if (r.ec != std::errc() || r.ptr != buf + len || v < 0 || v > 255) return false;
  c = uint8_t(v);
  return true;
}

// Windows-1252's 0x80..0x9F; the five unassigned bytes map to the same C1 code points, as
// Windows itself does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(QByteArrayView b) {
  QString s(b.size(), Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(s.data());
  for (qsizetype i = 0; i < b.size(); ++i) {
    const uint8_t c = uint8_t(b[i]);
    d[i] = (c >= 0x80 && c < 0xA0) ? Cp1252High[c - 0x80] : char16_t(c);
  }
  return s;
}

}  // namespace

// The largest double has 309 digits before the point; with sign, point and 12 decimals that is 323
// characters, which fits the buffer. The one byte held back from to_chars is for the bar that
// follows.
void AppendLogLine(QByteArray& Out, double dtDateTime, QStringView strMessage, uint8_t iCategory) {
  char buf[400];
  // to_chars ignores the locale: the decimal separator is always a period.
  auto r = std::to_chars(buf, buf + sizeof buf - 1, dtDateTime, std::chars_format::fixed, 12);
  if (r.ec != std::errc()) r.ptr = buf;  // out of range of any date: an empty field
  *r.ptr++ = '|';
  Out.append(buf, r.ptr - buf);
  // Decided once, because the form of the message and the mark at the line's end must agree:
  // without the mark the escapes would be read back as literal text.
  const bool escaped = NeedsEscape(strMessage);
  if (escaped) AppendEscaped(Out, strMessage);
  else AppendUtf8(Out, strMessage);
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

// Goes through AppendLogLine so that both give the same line, then drops the two bytes of CR LF.
QString FormatLogLine(double dtDateTime, QStringView strMessage, uint8_t iCategory) {
  QByteArray b;
  AppendLogLine(b, dtDateTime, strMessage, iCategory);
  b.chop(2);
  return QString::fromUtf8(b);
}

// Finds up to three bars and takes the fields between them. In 45000.5|disk full|2 the bars are at
// 7 and 17, so the message is the 9 characters from 8. The message is a view, so the caller must
// keep strLine, and for an escaped line also Line.FBuffer, unchanged while using it.
TLogLineResult ParseLogLine(QStringView strLine, TLogLine& Line) {
  const qsizetype p1 = strLine.indexOf(u'|');
  if (p1 < 0) return TLogLineResult::Skipped;
  const qsizetype p2 = strLine.indexOf(u'|', p1 + 1);
  if (p2 < 0) return TLogLineResult::Skipped;
  const qsizetype p3 = strLine.indexOf(u'|', p2 + 1);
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
  // A bad time does not end the reading: the category is still converted, so the record keeps
  // whichever number was good.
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

QString DecodeLogFile(const QByteArray& Bytes) {
  const auto b = QByteArrayView(Bytes);
  if (b.startsWith("\xEF\xBB\xBF")) {
    QStringDecoder d(QStringDecoder::Utf8);
    return d(b.sliced(3));
  }
  if (b.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d(b.sliced(2));
  }
  if (b.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d(b.sliced(2));
  }
  QStringDecoder d(QStringDecoder::Utf8);
  QString s = d(b);
  // A single error discards this decoding and the bytes are read again from the start, so one text
  // does not mix two encodings.
  if (!d.hasError()) return s;
  return DecodeCp1252(b);
}

// Example: a CR LF b CR c gives (0,1), (3,1) and (5,1). The outer loop takes the stretch up to the
// next LF, the inner one cuts it at its lone CRs.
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
      // When there is no LF left, lf is -1 and this cannot match, so the CR counts as a lone one.
      if (at + 1 == lf) {  // CR LF
        lines.emplace_back(start, at - start);
        start = lf + 1;
        goto next;
      }
      lines.emplace_back(start, at - start);
      start = at + 1;
    }
    if (lf < 0) {
      // After a lone CR at the end of the text start equals n, and no empty line is added.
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

void ParsePiece(TLogPiece& Piece) {
  const auto lines = SplitLogLines(Piece.FText);
  Piece.FLines.resize(lines.size());
  TLogLine line;
  for (size_t i = 0; i < lines.size(); ++i) {
    TParsedLogLine& out = Piece.FLines[i];
    const QStringView strLine = QStringView(Piece.FText).mid(lines[i].first, lines[i].second);
    if (strLine.isEmpty()) {
      out.FEmpty = true;
      continue;
    }
    out.FResult = ParseLogLine(strLine, line);
    if (out.FResult == TLogLineResult::Skipped) continue;  // no fields: nothing of it is kept
    out.FDateTime = line.FDateTime;
    out.FCategory = line.FCategory;
    // The view's address tells an escaped line from a plain one. An escaped line with an empty
    // message takes the other branch, where its view has no characters to keep alive.
    if (!line.FBuffer.isEmpty() && line.FMessage.data() == line.FBuffer.constData()) {
      // An escaped line: its text lives in a buffer the piece keeps.
      Piece.FEscaped.push_back(std::move(line.FBuffer));
      line.FBuffer = QString();
      // The view is taken from the string in its final place. FEscaped is a deque, so later
      // additions do not move the strings already in it.
      out.FMessage = Piece.FEscaped.back();
    } else {
      out.FMessage = line.FMessage;
    }
  }
}
}  // namespace

std::deque<TLogPiece> ParseLogFile(const QByteArray& Bytes, unsigned iThreads) {
  std::deque<TLogPiece> pieces;
  const auto b = QByteArrayView(Bytes);
  const bool boolBom = b.startsWith("\xEF\xBB\xBF") || b.startsWith("\xFF\xFE") || b.startsWith("\xFE\xFF");
  // One thread per full MiB at most: a file of 2.5 MiB is cut in two even when eight threads are
  // allowed.
  const qsizetype want = std::min<qsizetype>(ThreadsOf(iThreads), std::max<qsizetype>(1, b.size() / iParsePieceBytes));
  if (!boolBom && want > 1) {
    // Pieces end just after an LF: always the end of a line, and of a UTF-8 character.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype from = 0;
    for (qsizetype k = 1; k <= want && from < b.size(); ++k) {
      qsizetype to = b.size();
      if (k < want) {
        // The nominal cut moves forward to the next LF. A long line can carry one cut past the
        // following nominal one; starting from the larger of the two keeps the spans from
        // overlapping, and there may then be fewer spans than wanted.
        const qsizetype at = std::max(from, b.size() / want * k);
        const void* nl = std::memchr(b.data() + at, '\n', size_t(b.size() - at));
        to = nl ? qsizetype(static_cast<const char*>(nl) - b.data()) + 1 : b.size();
      }
      spans.emplace_back(from, to - from);
      from = to;
    }
    // The pieces exist before the workers start, so a worker fills its own element and the deque
    // itself does not change meanwhile.
    pieces.resize(spans.size());
    // Chars rather than bool: vector<bool> packs its flags into shared words, which workers could
    // not set independently.
    std::vector<char> failed(spans.size(), 0);
    ParallelFor(qsizetype(spans.size()), unsigned(want), [&](qsizetype k, unsigned) {
      // A byte-order mark inside the file is a character, as it is when the whole is decoded.
      QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
      pieces[size_t(k)].FText = d(b.sliced(spans[size_t(k)].first, spans[size_t(k)].second));
      if (d.hasError()) {
        failed[size_t(k)] = 1;
        return;
      }
      ParsePiece(pieces[size_t(k)]);
    });
    // One bad piece rejects them all, since the encoding is chosen for the file as a whole.
    if (std::find(failed.begin(), failed.end(), 1) == failed.end()) return pieces;
    pieces.clear();  // not UTF-8: read as a whole below
  }
  pieces.resize(1);
  pieces[0].FText = DecodeLogFile(Bytes);
  ParsePiece(pieces[0]);
  return pieces;
}

bool WriteLogFile(const QString& strFileName, const TMsgNotificationList& List, QString& strError,
                  unsigned iThreads) {
  const QString folder = QFileInfo(strFileName).absolutePath();
  if (!QDir().mkpath(folder)) {
    strError = QString::fromLatin1("cannot create the folder \"%1\"").arg(folder);
    return false;
  }
  QSaveFile file(strFileName);
  if (!file.open(QIODevice::WriteOnly)) {
    strError = file.errorString();
    return false;
  }
  // Blocks of records are formatted side by side, a round at a time, and written in order.
  const qsizetype n = List.Count();
  // Rounded up: 70000 records make 3 blocks, the last holding 4464. An empty store makes none, so
  // the loop is passed over and an empty file is committed.
  const qsizetype blocks = (n + iBlockRecords - 1) / iBlockRecords;
  const qsizetype width = std::max<qsizetype>(1, std::min<qsizetype>(ThreadsOf(iThreads), blocks));
  std::vector<QByteArray> bufs(static_cast<size_t>(width));
  for (qsizetype first = 0; first < blocks; first += width) {
    const qsizetype count = std::min(width, blocks - first);
    ParallelFor(count, unsigned(count), [&](qsizetype k, unsigned) {
      QByteArray& buf = bufs[size_t(k)];
      // resize(0) keeps the allocated memory for the next round, which clear() would release.
      buf.resize(0);
      const qsizetype from = (first + k) * iBlockRecords;
      const qsizetype to = std::min(n, from + iBlockRecords);
      for (qsizetype i = from; i < to; ++i)
        AppendLogLine(buf, List.DateTime(i), List.Message(i), uint8_t(List.NotificationType(i)));
    });
    for (qsizetype k = 0; k < count; ++k) {
      const QByteArray& buf = bufs[size_t(k)];
      // A short write counts as a failure too. Cancelling drops the temporary file, and the old
      // log stays as it was.
      if (file.write(buf) != buf.size()) {
        strError = file.errorString();
        file.cancelWriting();
        return false;
      }
    }
  }
  // The new file takes the old one's place here, so success is known only after this call.
  if (!file.commit()) {
    strError = file.errorString();
    return false;
  }
  return true;
}
