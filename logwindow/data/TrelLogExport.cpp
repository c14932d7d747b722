#include "TrelLogExport.h"

#include <QDateTime>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "TrelIDENotificationTypes.h"
#include "TrelLogTexts.h"
#include "TrelPrivateFiles.h"

namespace {
// Written to the file in pieces of about this size, so that a million rows need no second copy.
constexpr qsizetype iWriteChunk = 1 << 20;

void AppendTwo(QByteArray& Out, int v) {
  Out.append(char('0' + v / 10 % 10));
  Out.append(char('0' + v % 10));
}

void AppendIsoTimeStamp(QByteArray& Out, double dtDateTime) {
  const TDayAndMSec dt = SplitDays(dtDateTime);
  const QDate d = QDate::fromJulianDay(dt.FJulianDay);
  const int ms = dt.FMSec;
  int year = d.year();
  if (year < 0) {
    Out.append('-');
    year = -year;
  }
  char digits[8];
  int n = 0;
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
    Out.append(s.mid(from, i + 1 - from).toUtf8());
    Out.append('"');
    from = i + 1;
  }
  Out.append(s.mid(from).toUtf8());
  Out.append('"');
}

void AppendJsonString(QByteArray& Out, QStringView s) {
  static const char hex[] = "0123456789abcdef";
  auto escapeUnit = [&](char16_t u) {
    Out.append("\\u");
    Out.append(hex[(u >> 12) & 0xF]);
    Out.append(hex[(u >> 8) & 0xF]);
    Out.append(hex[(u >> 4) & 0xF]);
    Out.append(hex[u & 0xF]);
  };
  Out.append('"');
  qsizetype from = 0;
  auto flush = [&](qsizetype to) {
    if (to > from) Out.append(s.mid(from, to - from).toUtf8());
  };
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t u = s[i].unicode();
    const char* esc = nullptr;
    bool unit = false;
    switch (u) {
      case u'"': esc = "\\\""; break;
      case u'\\': esc = "\\\\"; break;
      case u'\n': esc = "\\n"; break;
      case u'\r': esc = "\\r"; break;
      case u'\t': esc = "\\t"; break;
      case u'\b': esc = "\\b"; break;
      case u'\f': esc = "\\f"; break;
      default:
        if (u < 0x20) {
          unit = true;
        } else if (QChar::isHighSurrogate(u)) {
          // A pair is written as its character; a lone half has no UTF-8 form, so it keeps its
          // code unit as an escape rather than turning into a replacement character.
          if (i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            ++i;
            continue;
          }
          unit = true;
        } else if (QChar::isLowSurrogate(u)) {
          unit = true;
        }
    }
    if (!esc && !unit) continue;
    flush(i);
    if (esc) Out.append(esc);
    else escapeUnit(u);
    from = i + 1;
  }
  flush(s.size());
  Out.append('"');
}
}  // namespace

std::optional<TLogExportFormat> TLogExport::FormatFromName(QStringView strName) {
  if (strName == u"csv") return TLogExportFormat::Csv;
  if (strName == u"jsonl") return TLogExportFormat::JsonLines;
  return std::nullopt;
}

TLogExportFormat TLogExport::FormatFromFileName(const QString& strFileName) {
  return strFileName.endsWith(QLatin1String(".jsonl"), Qt::CaseInsensitive) ? TLogExportFormat::JsonLines
                                                                            : TLogExportFormat::Csv;
}

QString TLogExport::IsoTimeStamp(double dtDateTime) {
  QByteArray out;
  AppendIsoTimeStamp(out, dtDateTime);
  return QString::fromLatin1(out);
}

QString TLogExport::CategoryName(TTrelIDENotification eCategory) {
  if (unsigned(eCategory) < unsigned(iNotificationCount)) return NotificationLabel(eCategory);
  return QString::number(unsigned(eCategory));
}

QByteArray TLogExport::CsvHeader() { return QByteArrayLiteral("time,category,message\r\n"); }

void TLogExport::AppendCsvRecord(QByteArray& Out, const TLogExportRow& Row) {
  AppendIsoTimeStamp(Out, Row.FDateTime);
  Out.append(',');
  AppendCsvField(Out, CategoryName(Row.FCategory));
  Out.append(',');
  QString wide;
  AppendCsvField(Out, Row.FMessage.Wide(wide));
  Out.append("\r\n");
}

void TLogExport::AppendJsonLine(QByteArray& Out, const TLogExportRow& Row) {
  Out.append("{\"time\": \"");
  AppendIsoTimeStamp(Out, Row.FDateTime);
  Out.append("\", \"category\": ");
  AppendJsonString(Out, CategoryName(Row.FCategory));
  Out.append(", \"message\": ");
  QString wide;
  AppendJsonString(Out, Row.FMessage.Wide(wide));
  Out.append("}\n");
}

namespace {
// The system's own reason where it gave one: QSaveFile's text for a failed flush at commit is
// often only "Unknown error".
QString ReasonOf(const QFileDevice& File, int iErrno) {
  return iErrno != 0 ? QString::fromLocal8Bit(std::strerror(iErrno)) : File.errorString();
}
}  // namespace

QString TLogExport::WriteFile(const QString& strFileName, TLogExportFormat eFormat, qsizetype iCount,
                              const std::function<TLogExportRow(qsizetype)>& RowAt) {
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
  QSaveFile file(strFileName);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) return failed(ReasonOf(file, errno));
  QByteArray buf;
  buf.reserve(iWriteChunk + 4096);
  if (eFormat == TLogExportFormat::Csv) buf.append(CsvHeader());
  bool ok = true;
  for (qsizetype i = 0; i < iCount && ok; ++i) {
    const TLogExportRow row = RowAt(i);
    if (eFormat == TLogExportFormat::Csv) AppendCsvRecord(buf, row);
    else AppendJsonLine(buf, row);
    if (buf.size() >= iWriteChunk) {
      errno = 0;
      ok = file.write(buf) == buf.size();
      buf.clear();
    }
  }
  if (ok && !buf.isEmpty()) {
    errno = 0;
    ok = file.write(buf) == buf.size();
  }
  if (!ok) {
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
    if (i > 0) out.append(u'\n');
    if (!boolMessageOnly) {
      const TDayAndMSec dt = SplitDays(row.FDateTime);
      if (row.FDateTime < 0) {
        out.append(TLogTexts::FormatDateTime(row.FDateTime));
      } else {
        if (dt.FJulianDay != cachedDay) {
          const QString full = TLogTexts::FormatDateTime(row.FDateTime);
          dayText = full.left(full.size() - 12);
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
