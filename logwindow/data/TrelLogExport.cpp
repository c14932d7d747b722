/*
 * Turns log rows into CSV, JSON Lines or trace files and into clipboard text. The Append functions
 * add bytes to a buffer the caller owns, so one buffer serves a whole export. WriteRows builds
 * each row from the store and, where needed, its pairs, and hands it to WriteFile through a
 * callback; WriteFile formats the rows in order, flushes the buffer in chunks and commits at the
 * end. CopyText uses the same kind of callback but builds one string in memory.
 */
#include "TrelLogExport.h"

#include <QDateTime>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "TrelIDENotificationTypes.h"
#include "TrelLogPairs.h"
#include "TrelLogRows.h"
#include "TrelLogTexts.h"
#include "TrelPrivateFiles.h"

namespace {
// Written to the file in pieces of about this size, so that a million rows need no second copy.
constexpr qsizetype iWriteChunk = 1 << 20;

// Writes the last two digits only: 7 gives "07" and 123 gives "23". Callers rely on this to
// zero-pad.
void AppendTwo(QByteArray& Out, int v) {
  Out.append(char('0' + v / 10 % 10));
  Out.append(char('0' + v % 10));
}

void AppendIsoTimeStamp(QByteArray& Out, double dtDateTime) {
  const TDayAndMSec dt = SplitDays(dtDateTime);
  const QDate d = QDate::fromJulianDay(dt.FJulianDay);
  const int ms = dt.FMSec;
  int year = d.year();
  // The sign is written first and the year made positive, as the digit loop below needs a value
  // that is not negative.
  if (year < 0) {
    Out.append('-');
    year = -year;
  }
  char digits[8];
  int n = 0;
  // Digits come out lowest first and are written back in reverse. Year 987 stores 7, 8, 9 with n =
  // 3, so one zero is padded and "0987" results. The do loop gives year 0 a digit too.
  do digits[n++] = char('0' + year % 10), year /= 10;
  while (year > 0 && n < 8);
  for (int i = n; i < 4; ++i) Out.append('0');
  while (n > 0) Out.append(digits[--n]);
  Out.append('-');
  AppendTwo(Out, d.month());
  Out.append('-');
  AppendTwo(Out, d.day());
  Out.append('T');
  AppendTwo(Out, ms / 3600000);
  Out.append(':');
  // Each unit is divided out, then reduced by the next larger one: 45296789 ms is 12 hours, 754 %
  // 60 = 34 minutes, 45296 % 60 = 56 seconds and 789 ms, so "12:34:56.789".
  AppendTwo(Out, ms / 60000 % 60);
  Out.append(':');
  AppendTwo(Out, ms / 1000 % 60);
  Out.append('.');
  Out.append(char('0' + ms % 1000 / 100));
  AppendTwo(Out, ms % 100);
}

bool CsvNeedsQuotes(QStringView s) {
  for (QChar c : s)
    if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') return true;
  return false;
}

void AppendCsvField(QByteArray& Out, QStringView s) {
  if (!CsvNeedsQuotes(s)) {
    Out.append(s.toUtf8());
    return;
  }
  Out.append('"');
  qsizetype from = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'"') continue;
    // The piece copied includes the quote itself, and the next line adds its double; from then
    // moves past it. A field holding a"b comes out as "a""b".
    Out.append(s.mid(from, i + 1 - from).toUtf8());
    Out.append('"');
    from = i + 1;
  }
  Out.append(s.mid(from).toUtf8());
  Out.append('"');
}

// The milliseconds as seconds with three decimals: "2.350", "-0.500".
void AppendSeconds(QByteArray& Out, int64_t iMilliseconds) {
  // The sign is split off before dividing: -500 / 1000 is 0, which would lose the minus. Here a is
  // 500 and the text becomes "-0.500".
  const int64_t a = iMilliseconds < 0 ? -iMilliseconds : iMilliseconds;
  if (iMilliseconds < 0) Out.append('-');
  Out.append(QByteArray::number(qlonglong(a / 1000)));
  Out.append('.');
  Out.append(char('0' + a % 1000 / 100));
  AppendTwo(Out, int(a % 100));
}
}  // namespace

// The match is exact and case-sensitive, so "CSV" yields nothing, unlike the file endings below,
// which ignore case.
std::optional<TLogExportFormat> TLogExport::FormatFromName(QStringView strName) {
  if (strName == u"csv") return TLogExportFormat::Csv;
  if (strName == u"jsonl") return TLogExportFormat::JsonLines;
  if (strName == u"trace") return TLogExportFormat::Trace;
  return std::nullopt;
}

TLogExportFormat TLogExport::FormatFromFileName(const QString& strFileName) {
  if (strFileName.endsWith(QLatin1String(".jsonl"), Qt::CaseInsensitive)) return TLogExportFormat::JsonLines;
  if (strFileName.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) return TLogExportFormat::Trace;
  return TLogExportFormat::Csv;
}

QString TLogExport::IsoTimeStamp(double dtDateTime) {
  QByteArray out;
  AppendIsoTimeStamp(out, dtDateTime);
  return QString::fromLatin1(out);
}

QString TLogExport::CategoryName(TTrelIDENotification eCategory) {
  // Comparing as unsigned covers both ends of the range in one test, so the label lookup only gets
  // numbers below iNotificationCount.
  if (unsigned(eCategory) < unsigned(iNotificationCount)) return NotificationLabel(eCategory);
  return QString::number(unsigned(eCategory));
}

QByteArray TLogExport::CsvHeader(bool boolDuration) {
  return boolDuration ? QByteArrayLiteral("time,category,message,duration\r\n")
                      : QByteArrayLiteral("time,category,message\r\n");
}

void TLogExport::AppendCsvRecord(QByteArray& Out, const TLogExportRow& Row, bool boolDuration) {
  AppendIsoTimeStamp(Out, Row.FDateTime);
  Out.append(',');
  AppendCsvField(Out, CategoryName(Row.FCategory));
  Out.append(',');
  QString wide;
  AppendCsvField(Out, Row.FMessage.Wide(wide));
  if (boolDuration) {
    // The comma is written even when no duration follows, so every record has as many fields as
    // the header.
    Out.append(',');
    // Given durations replace the pair's entirely: with FGiven set and FGivenMs empty, the field
    // stays blank even if the row ends a pair.
    if (Row.FGiven ? Row.FGivenMs.has_value() : Row.EndsPair())
      AppendSeconds(Out, Row.FGiven ? *Row.FGivenMs : DurationMilliseconds(Row.FPartnerDateTime, Row.FDateTime));
  }
  Out.append("\r\n");
}

void TLogExport::AppendJsonLine(QByteArray& Out, const TLogExportRow& Row, bool boolDuration) {
  Out.append("{\"time\": \"");
  AppendIsoTimeStamp(Out, Row.FDateTime);
  Out.append("\", \"category\": ");
  AppendJsonString(Out, CategoryName(Row.FCategory));
  Out.append(", \"message\": ");
  AppendJsonString(Out, Row.FMessage);
  if (boolDuration && (Row.FGiven ? Row.FGivenMs.has_value() : Row.EndsPair())) {
    Out.append(", \"duration\": ");
    AppendSeconds(Out, Row.FGiven ? *Row.FGivenMs : DurationMilliseconds(Row.FPartnerDateTime, Row.FDateTime));
  }
  Out.append("}\n");
}

void TLogExport::AppendJsonString(QByteArray& Out, TMsgText Text) {
  // Written in place: room for the worst case (a unit escaped as \uXXXX), then cut to what was
  // written, so that a million messages cost no string of their own.
  const qsizetype n = Text.size(), at = Out.size(), most = at + 6 * n + 2;
  // Reserving at least double the old capacity keeps the cost of many small appends to one buffer
  // from growing with each reallocation.
  if (Out.capacity() < most) Out.reserve(std::max(most, 2 * Out.capacity()));
  Out.resize(most);
  // Taken only after the resize, which may move the buffer. Nothing below may resize Out until the
  // final cut, or p would dangle.
  char* const start = Out.data();
  char* p = start + at;
  static const char hex[] = "0123456789abcdef";
  auto escaped = [&p](char16_t u) {
    const char* esc = nullptr;
    switch (u) {
      case u'"': esc = "\\\""; break;
      case u'\\': esc = "\\\\"; break;
      case u'\n': esc = "\\n"; break;
      case u'\r': esc = "\\r"; break;
      case u'\t': esc = "\\t"; break;
      case u'\b': esc = "\\b"; break;
      case u'\f': esc = "\\f"; break;
      default: break;
    }
    if (esc) {
      *p++ = esc[0];
      *p++ = esc[1];
      return;
    }
    *p++ = '\\';
    *p++ = 'u';
    *p++ = hex[(u >> 12) & 0xF];
    *p++ = hex[(u >> 8) & 0xF];
    *p++ = hex[(u >> 4) & 0xF];
    *p++ = hex[u & 0xF];
  };
  *p++ = '"';
  if (Text.IsLatin1()) {
    const auto* s = reinterpret_cast<const uint8_t*>(Text.Latin1().data());
    for (qsizetype i = 0; i < n; ++i) {
      // Latin-1 codes equal their Unicode code points, so anything from 0x80 up needs just two
      // UTF-8 bytes: 0xE9 becomes C3 A9.
      const uint8_t c = s[i];
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        *p++ = char(c);
      } else if (c >= 0x80) {
        *p++ = char(0xC0 | c >> 6);
        *p++ = char(0x80 | (c & 0x3F));
      } else {
        escaped(c);
      }
    }
  } else {
    const char16_t* s = Text.Utf16().utf16();
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t u = s[i];
      if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\') {
        *p++ = char(u);
      } else if (u < 0x20 || u == u'"' || u == u'\\') {
        escaped(u);
      } else if (u < 0x800) {
        *p++ = char(0xC0 | u >> 6);
        *p++ = char(0x80 | (u & 0x3F));
      } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
        // The increment consumes the low half, so the loop does not meet it again as a lone one.
        // D83D DE00 joins to U+1F600 and is written as F0 9F 98 80.
        const char32_t c = QChar::surrogateToUcs4(u, s[++i]);
        *p++ = char(0xF0 | c >> 18);
        *p++ = char(0x80 | (c >> 12 & 0x3F));
        *p++ = char(0x80 | (c >> 6 & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
      } else if (QChar::isSurrogate(u)) {
        // A lone half has no UTF-8 form: it keeps its code unit as an escape rather than turning
        // into a replacement character.
        escaped(u);
      } else {
        *p++ = char(0xE0 | u >> 12);
        *p++ = char(0x80 | (u >> 6 & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
      }
    }
  }
  *p++ = '"';
  Out.resize(p - start);
}

namespace {
// The system's own reason where it gave one: QSaveFile's text for a failed flush at commit is
// often only "Unknown error".
QString ReasonOf(const QFileDevice& File, int iErrno) {
  // A successful call need not reset errno, so callers clear it just before the operation whose
  // failure they report.
  return iErrno != 0 ? QString::fromLocal8Bit(std::strerror(iErrno)) : File.errorString();
}
}  // namespace

QString TLogExport::WriteFile(const QString& strFileName, TLogExportFormat eFormat, qsizetype iCount,
                              const std::function<TLogExportRow(qsizetype)>& RowAt, bool boolDurations) {
  auto failed = [&](const QString& strReason) {
    return QString::fromLatin1("Cannot export to %1: %2").arg(strFileName, strReason);
  };
  if (strFileName.isEmpty()) return QString::fromLatin1("Cannot export: no file name given");
  // Only a regular file is written over (or a new name taken): a FIFO, a device, a directory or a
  // symbolic link there is no file of the user's export to replace.
  const auto notOurs = [&strFileName]() -> QString {
    const TFileKind kind = FileKindAt(strFileName);
    if (kind == TFileKind::Regular || kind == TFileKind::Missing) return {};
    return QString::fromLatin1("it is %1, not a regular file; only a regular file is written over")
        .arg(FileKindText(kind));
  };
  if (const QString why = notOurs(); !why.isEmpty()) return failed(why);
  // QSaveFile writes to a temporary file and renames it over the target at commit, which gives the
  // all-or-nothing result.
  QSaveFile file(strFileName);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) return failed(ReasonOf(file, errno));
  QByteArray buf;
  // The buffer is checked after a row is added, so it can pass the chunk size by up to that row;
  // the extra room covers ordinary rows.
  buf.reserve(iWriteChunk + 4096);
  TLogTraceWriter trace;
  if (eFormat == TLogExportFormat::Csv) buf.append(CsvHeader(boolDurations));
  else if (eFormat == TLogExportFormat::Trace) trace.Begin(buf);
  bool ok = true;
  auto flush = [&] {
    errno = 0;
    // A short write counts as a failure. The row loop stops as soon as ok is false, so no later
    // flush can hide it.
    ok = file.write(buf) == buf.size();
    buf.clear();
  };
  for (qsizetype i = 0; i < iCount && ok; ++i) {
    const TLogExportRow row = RowAt(i);
    switch (eFormat) {
      case TLogExportFormat::Csv: AppendCsvRecord(buf, row, boolDurations); break;
      case TLogExportFormat::JsonLines: AppendJsonLine(buf, row, boolDurations); break;
      case TLogExportFormat::Trace: trace.Row(buf, row); break;
    }
    if (buf.size() >= iWriteChunk) flush();
  }
  // The closing events go into the buffer, so this must come before the last flush.
  if (ok && eFormat == TLogExportFormat::Trace) trace.End(buf);
  if (ok && !buf.isEmpty()) flush();
  if (!ok) {
    // The reason is read before cancelling, as the clean-up may itself change errno.
    const QString reason = ReasonOf(file, errno);
    file.cancelWriting();
    return failed(reason);
  }
  // The file takes its name only here; until then an older file of that name is untouched, and
  // nothing put there meanwhile that is no regular file is replaced.
  if (const QString why = notOurs(); !why.isEmpty()) {
    file.cancelWriting();
    return failed(why);
  }
  errno = 0;
  if (!file.commit()) return failed(ReasonOf(file, errno));
  return {};
}

QString TLogExport::WriteRows(const TLogRows& Rows, const QString& strFileName, TLogExportFormat eFormat,
                              bool boolDurations) {
  const TMsgNotificationList& store = Rows.MessageList();
  const TLogVisibleRows& visible = Rows.Visible();
  // The pairs only where the rows carry them: a plain export reads no more than the records.
  const bool boolPairs = boolDurations || eFormat == TLogExportFormat::Trace;
  const TLogPairs* pairs = boolPairs ? &Rows.Pairs() : nullptr;
  return WriteFile(
      strFileName, eFormat, visible.MatchedCount(),
      [&](qsizetype i) {
        // Here i counts matched rows, not lines on screen, which is how folded repeats get
        // exported too.
        const TRecordIndex rec = visible.RecordOf(TMatchedRow(int32_t(i)));
        TLogExportRow row{store.DateTime(rec), store.NotificationType(rec), store.Message(rec)};
        if (pairs) {
          const TRecordIndex partner = pairs->Partner(rec);
          if (partner.Valid()) {
            // Record indexes serve as the row numbers EndsPair compares. For records 12 and 40
            // paired together, row 40 has partner 12 and ends the pair, while row 12 has partner
            // 40 and begins it.
            row.FId = rec.Value();
            row.FPartner = partner.Value();
            row.FPartnerDateTime = store.DateTime(partner);
          }
          if (pairs->DurationsGiven()) {
            // Set on every row, with or without a duration of its own, so that the CSV and JSON
            // writers do not fall back to the pair's times.
            row.FGiven = true;
            row.FGivenMs = pairs->DurationOf(store, rec);
          }
        }
        return row;
      },
      boolDurations);
}

QString TLogExport::CopyText(qsizetype iCount, const std::function<TLogExportRow(qsizetype)>& RowAt,
                             bool boolMessageOnly) {
  QString out;
  // The date text as the list shows it; its time, the last 12 characters ("hh:nn:ss.zzz"), is
  // written here, so that the locale's names are looked up once a day, not once a row.
  qint64 cachedDay = -1;
  QString dayText;
  QChar timeSep = u':';
  auto two = [&](int v) {
    out.append(QChar(u'0' + v / 10 % 10));
    out.append(QChar(u'0' + v % 10));
  };
  for (qsizetype i = 0; i < iCount; ++i) {
    const TLogExportRow row = RowAt(i);
    // The break goes before each row but the first, so the text has no trailing line break and
    // zero rows give an empty string.
    if (i > 0) out.append(u'\n');
    if (!boolMessageOnly) {
      const TDayAndMSec dt = SplitDays(row.FDateTime);
      // Negative dates are formatted in full each time and leave the cached day alone.
      if (row.FDateTime < 0) {
        out.append(TLogTexts::FormatDateTime(row.FDateTime));
      } else {
        if (dt.FJulianDay != cachedDay) {
          const QString full = TLogTexts::FormatDateTime(row.FDateTime);
          dayText = full.left(full.size() - 12);
          // With the time in the last 12 characters, the hour fills the first two of them and the
          // separator comes third, at size - 10. It is taken from the formatted text because the
          // locale may not use a colon.
          timeSep = full.at(full.size() - 10);
          cachedDay = dt.FJulianDay;
        }
        out.append(dayText);
        two(dt.FMSec / 3600000);
        out.append(timeSep);
        two(dt.FMSec / 60000 % 60);
        out.append(timeSep);
        two(dt.FMSec / 1000 % 60);
        out.append(u'.');
        out.append(QChar(u'0' + dt.FMSec % 1000 / 100));
        two(dt.FMSec % 100);
      }
      out.append(u'\t');
    }
    if (row.FMessage.IsLatin1()) out.append(row.FMessage.Latin1());
    else out.append(row.FMessage.Utf16());
  }
  return out;
}
