#include "TrelLogImport.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogCodecs.h"
#include "TrelLogFileRead.h"

namespace {
constexpr qint64 iEpochJulianDay = 2415019;  // 30 December 1899
constexpr double iMSecsPerDay = 86400000.0;

// Exactly iDigits digits at s[at]: their value, or -1.
int Digits(QStringView s, qsizetype at, int iDigits) {
  if (at + iDigits > s.size()) return -1;
  int v = 0;
  for (int i = 0; i < iDigits; ++i) {
    const char16_t c = s[at + i].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

bool IsLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

// One CSV record from Pos on (RFC 4180: fields split by commas, a quoted field holding commas,
// doubled quotes and line ends). Pos is left after its line end, Line counts the lines passed.
// False with Pos after the record's first line when it does not read (a quote not closed, text
// after a closing quote, a quote in a plain field): the next record is looked for there.
bool NextCsvRecord(QStringView s, qsizetype& Pos, qsizetype& Line, std::vector<QString>& Fields) {
  Fields.clear();
  const qsizetype start = Pos;
  const qsizetype startLine = Line;
  auto endOfLine = [&](qsizetype i) {
    while (i < s.size() && !IsLineEnd(s[i])) ++i;
    if (i < s.size() && s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    return i < s.size() ? i + 1 : i;
  };
  auto fail = [&] {
    Pos = endOfLine(start);
    Line = startLine + 1;
    return false;
  };
  qsizetype i = Pos;
  for (;;) {
    QString field;
    if (i < s.size() && s[i] == u'"') {
      ++i;
      bool closed = false;
      qsizetype from = i;
      while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'"') {
          field.append(s.sliced(from, i - from));
          if (i + 1 < s.size() && s[i + 1] == u'"') {
            field.append(u'"');
            i += 2;
            from = i;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        if (c == u'\n' || (c == u'\r' && !(i + 1 < s.size() && s[i + 1] == u'\n'))) ++Line;
        ++i;
      }
      if (!closed || (i < s.size() && s[i] != u',' && !IsLineEnd(s[i]))) return fail();
    } else {
      const qsizetype from = i;
      while (i < s.size() && s[i] != u',' && !IsLineEnd(s[i])) {
        if (s[i] == u'"') return fail();
        ++i;
      }
      field = s.sliced(from, i - from).toString();
    }
    Fields.push_back(std::move(field));
    if (i < s.size() && s[i] == u',') {
      ++i;
      continue;
    }
    break;
  }
  if (i < s.size() && s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
  if (i < s.size()) ++i;
  ++Line;
  Pos = i;
  return true;
}

// The columns of an export: where time, category and message are, and how many there are.
struct TCsvColumns {
  int FTime = 0, FCategory = 1, FMessage = 2, FDuration = 3;  // FDuration -1: none
  size_t FCount = 0;                                          // 0: no header, three fields or four (the duration)
};

// A duration as an export writes it, seconds with three decimals ("2.350", "-0.004"), as whole
// milliseconds; none for any other text.
std::optional<int64_t> ParseSeconds(QStringView s) {
  if (s.isEmpty() || s.size() > 20) return std::nullopt;
  bool ok = false;
  const double seconds = s.toDouble(&ok);
  if (!ok || !std::isfinite(seconds)) return std::nullopt;
  return int64_t(std::llround(seconds * 1000.0));
}

// The export's header (its column names, in any order); none for any other record.
std::optional<TCsvColumns> CsvHeader(const std::vector<QString>& Fields) {
  TCsvColumns c{-1, -1, -1, -1, Fields.size()};
  for (size_t i = 0; i < Fields.size(); ++i) {
    const QString& f = Fields[i];
    if (f == u"time") c.FTime = int(i);
    else if (f == u"category") c.FCategory = int(i);
    else if (f == u"message") c.FMessage = int(i);
    else if (f == u"duration") c.FDuration = int(i);
    else return std::nullopt;
  }
  if (c.FTime < 0 || c.FCategory < 0 || c.FMessage < 0) return std::nullopt;
  return c;
}

// A record of the columns: its time, category and message, when they read, and the duration it
// gives (none where its field is empty, or there is no such field).
bool CsvRecord(const std::vector<QString>& Fields, const TCsvColumns& Columns, double& dt, uint8_t& iCategory,
               QString& strMessage, std::optional<int64_t>* Duration = nullptr) {
  if (Columns.FCount ? Fields.size() != Columns.FCount : (Fields.size() != 3 && Fields.size() != 4)) return false;
  const std::optional<double> t = TLogImport::ParseIsoTime(Fields[size_t(Columns.FTime)]);
  const std::optional<uint8_t> c = TLogImport::ParseCategory(Fields[size_t(Columns.FCategory)]);
  if (!t || !c) return false;
  dt = *t;
  iCategory = *c;
  strMessage = Fields[size_t(Columns.FMessage)];
  if (Duration)
    *Duration = Columns.FDuration >= 0 && size_t(Columns.FDuration) < Fields.size()
                    ? ParseSeconds(Fields[size_t(Columns.FDuration)])
                    : std::nullopt;
  return true;
}

// A JSON Lines object of an export: its time, category and message, when they read.
bool JsonRecord(QByteArrayView Line, double& dt, uint8_t& iCategory, QString& strMessage,
                std::optional<int64_t>* Duration = nullptr) {
  const QByteArray utf8 = TLogCodecs::ValidUtf8(Line) ? Line.toByteArray() : TLogCodecs::DecodeCp1252(Line).toUtf8();
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject o = doc.object();
  const QJsonValue time = o.value(QLatin1String("time")), category = o.value(QLatin1String("category")),
                   message = o.value(QLatin1String("message"));
  if (!time.isString() || !category.isString() || !message.isString()) return false;
  const std::optional<double> t = TLogImport::ParseIsoTime(time.toString());
  const std::optional<uint8_t> c = TLogImport::ParseCategory(category.toString());
  if (!t || !c) return false;
  dt = *t;
  iCategory = *c;
  strMessage = message.toString();
  if (Duration) {
    const QJsonValue d = o.value(QLatin1String("duration"));
    *Duration = d.isDouble() && std::isfinite(d.toDouble()) && std::abs(d.toDouble()) < 1e15
                    ? std::optional<int64_t>(std::llround(d.toDouble() * 1000.0))
                    : std::nullopt;
  }
  return true;
}

void LeaveOut(TLogFilePart& Part, qsizetype iLine) {
  Part.FMalformed.push_back(TLogFilePart::TMalformed{Part.FList->Count(), {}, false, iLine});
}
}  // namespace

std::optional<double> TLogImport::ParseIsoTime(QStringView s) {
  qsizetype i = 0;
  const bool negative = !s.isEmpty() && s[0] == u'-';
  if (negative) ++i;
  const qsizetype yearFrom = i;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
  const qsizetype yearDigits = i - yearFrom;
  // The year, then exactly "-MM-DDTHH:mm:ss.zzz" (19 characters) to the end.
  if (yearDigits < 4 || yearDigits > 9 || s.size() - i != 19) return std::nullopt;
  int year = 0;
  for (qsizetype k = yearFrom; k < i; ++k) year = year * 10 + (s[k].unicode() - u'0');
  if (negative) year = -year;
  const QStringView rest = s.sliced(i);
  if (rest[0] != u'-' || rest[3] != u'-' || rest[6] != u'T' || rest[9] != u':' || rest[12] != u':' || rest[15] != u'.')
    return std::nullopt;
  const int month = Digits(rest, 1, 2), day = Digits(rest, 4, 2), hour = Digits(rest, 7, 2),
            minute = Digits(rest, 10, 2), second = Digits(rest, 13, 2), ms = Digits(rest, 16, 3);
  if (month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0)
    return std::nullopt;
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  // As DateTimeToDays counts: before the epoch the fraction still counts forward from midnight.
  const qint64 days = date.toJulianDay() - iEpochJulianDay;
  const double frac = double(((hour * 60 + minute) * 60 + second) * 1000 + ms) / iMSecsPerDay;
  return days >= 0 ? double(days) + frac : double(days) - frac;
}

std::optional<uint8_t> TLogImport::ParseCategory(QStringView s) {
  for (int c = 0; c < iNotificationCount; ++c)
    if (s == NotificationLabel(TTrelIDENotification(c))) return uint8_t(c);
  if (s.isEmpty() || s.size() > 3) return std::nullopt;
  int v = 0;
  for (QChar c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c.unicode() - u'0');
  }
  if (v > 255 || (s.size() > 1 && s[0] == u'0')) return std::nullopt;
  return uint8_t(v);
}

bool TLogImport::StartsCsv(QStringView strText) {
  qsizetype pos = 0, line = 1;
  std::vector<QString> fields;
  if (!NextCsvRecord(strText, pos, line, fields)) return false;
  double dt = 0;
  uint8_t category = 0;
  QString message;
  return CsvHeader(fields) || CsvRecord(fields, TCsvColumns(), dt, category, message);
}

bool TLogImport::StartsJsonLine(QByteArrayView Line) {
  double dt = 0;
  uint8_t category = 0;
  QString message;
  return JsonRecord(Line, dt, category, message);
}

void TLogImport::ReadCsv(QStringView s, TLogFilePart& Part) {
  qsizetype pos = 0, line = 0;  // lines from 0, as a part counts them
  std::vector<QString> fields;
  TCsvColumns columns;
  bool boolFirst = true;
  QString message;
  while (pos < s.size()) {
    // An empty line is no record.
    if (IsLineEnd(s[pos])) {
      pos += s[pos] == u'\r' && pos + 1 < s.size() && s[pos + 1] == u'\n' ? 2 : 1;
      ++line;
      continue;
    }
    const qsizetype first = line;
    if (!NextCsvRecord(s, pos, line, fields)) {
      LeaveOut(Part, first);
      boolFirst = false;
      continue;
    }
    if (std::exchange(boolFirst, false))
      if (const std::optional<TCsvColumns> header = CsvHeader(fields)) {
        columns = *header;
        Part.FDurationsGiven = columns.FDuration >= 0;
        continue;
      }
    double dt = 0;
    uint8_t category = 0;
    std::optional<int64_t> duration;
    if (CsvRecord(fields, columns, dt, category, message, &duration)) {
      // Without a header, a fourth field is the duration.
      Part.FDurationsGiven = Part.FDurationsGiven || fields.size() == 4;
      if (duration) Part.FDurations.emplace_back(Part.FList->Count(), *duration);
      Part.FList->Add(dt, message, TTrelIDENotification(category));
    } else {
      LeaveOut(Part, first);
    }
  }
  Part.FLines = line;
}

void TLogImport::ReadJsonLines(QByteArrayView Bytes, TLogFilePart& Part) {
  const std::vector<std::pair<qsizetype, qsizetype>> lines = TLogCodecs::SplitLineBytes(Bytes);
  QString message;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].second == 0) continue;
    double dt = 0;
    uint8_t category = 0;
    std::optional<int64_t> duration;
    if (JsonRecord(Bytes.sliced(lines[i].first, lines[i].second), dt, category, message, &duration)) {
      // A duration is absent where the row ended no pair: one anywhere tells the column was shown.
      if (duration) Part.FDurations.emplace_back(Part.FList->Count(), *duration);
      Part.FList->Add(dt, message, TTrelIDENotification(category));
    } else {
      LeaveOut(Part, qsizetype(i));
    }
  }
  Part.FDurationsGiven = !Part.FDurations.empty();
  Part.FLines = qsizetype(lines.size());
}
