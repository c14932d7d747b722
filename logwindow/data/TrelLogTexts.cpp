#include "TrelLogTexts.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <memory>
#include <mutex>

#include "TrelIDENotificationTypes.h"
#include "TrelMsgNotificationList.h"

namespace {
// The first character of a format that is not a letter or a quote: the locale's separator.
QString SeparatorOf(const QString& strFormat, const char* strFallback) {
  for (QChar c : strFormat)
    if (!c.isLetter() && c != u'\'' && !c.isSpace()) return QString(c);
  return QString::fromLatin1(strFallback);
}

// The locale's parts of a date's text, made once for each default locale a thread meets: a
// summary or a screen formats thousands of times in a row.
struct TDateParts {
  QLocale FLocale;
  QString FDateSep, FTimeSep;
  QString FDays[8], FMonths[13];  // by number; 0 is what an invalid date's is
  explicit TDateParts(const QLocale& Locale) : FLocale(Locale) {
    FDateSep = SeparatorOf(Locale.dateFormat(QLocale::ShortFormat), "/");
    FTimeSep = SeparatorOf(Locale.timeFormat(QLocale::ShortFormat), ":");
    for (int i = 0; i < 8; ++i) FDays[i] = Locale.dayName(i, QLocale::ShortFormat);
    for (int i = 0; i < 13; ++i) FMonths[i] = Locale.monthName(i, QLocale::ShortFormat);
  }
};

// The parts of the default locale last asked for, for every thread (no thread-local object: the
// plug-in's library must be let go when it is unloaded).
std::shared_ptr<const TDateParts> DatePartsOf(const QLocale& Locale) {
  static std::mutex mutex;
  static std::shared_ptr<const TDateParts> parts;
  const std::lock_guard<std::mutex> guard(mutex);
  if (!parts || !(parts->FLocale == Locale)) parts = std::make_shared<const TDateParts>(Locale);
  return parts;
}

// v in at least iDigits digits, zeros before it, as QString::number(v).rightJustified(iDigits, '0').
void AppendPadded(QString& Out, int v, int iDigits) {
  if (v < 0 || v > 9999) {
    Out += QString::number(v).rightJustified(iDigits, QLatin1Char('0'));
    return;
  }
  const char digits[4] = {char('0' + v / 1000), char('0' + v / 100 % 10), char('0' + v / 10 % 10), char('0' + v % 10)};
  const int own = v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
  const int width = std::max(own, iDigits);
  Out += QLatin1StringView(digits + 4 - width, width);
}
}  // namespace

QString TLogTexts::DateSeparator() { return DatePartsOf(QLocale())->FDateSep; }
QString TLogTexts::TimeSeparator() { return DatePartsOf(QLocale())->FTimeSep; }

QString TLogTexts::FormatDateTime(double dtDateTime) {
  const QLocale loc;
  const std::shared_ptr<const TDateParts> kept = DatePartsOf(loc);
  const TDateParts& parts = *kept;
  const TDayAndMSec dt = SplitDays(dtDateTime);
  const QDate d = QDate::fromJulianDay(dt.FJulianDay);
  const QTime t = QTime::fromMSecsSinceStartOfDay(dt.FMSec);
  const int dow = d.dayOfWeek(), month = d.month();
  QString out;
  out.reserve(40);
  out += dow >= 0 && dow < 8 ? parts.FDays[dow] : loc.dayName(dow, QLocale::ShortFormat);
  out += QLatin1Char(' ');
  AppendPadded(out, d.day(), 2);
  out += parts.FDateSep;
  out += month >= 0 && month < 13 ? parts.FMonths[month] : loc.monthName(month, QLocale::ShortFormat);
  out += parts.FDateSep;
  AppendPadded(out, d.year(), 4);
  out += QLatin1Char(' ');
  AppendPadded(out, t.hour(), 2);
  out += parts.FTimeSep;
  AppendPadded(out, t.minute(), 2);
  out += parts.FTimeSep;
  AppendPadded(out, t.second(), 2);
  out += QLatin1Char('.');
  AppendPadded(out, t.msec(), 3);
  return out;
}

QString TLogTexts::FormatCount(double dValue) {
  QLocale loc;
  // Some locales, C among them, omit grouping by default; clearing the flag gives 1,234,567 there
  // too.
  loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
  return loc.toString(dValue, 'f', 0);
}

QString TLogTexts::MessageToolTip(QStringView strMessage) {
  if (strMessage.size() <= iToolTipChars) return strMessage.toString();
  qsizetype cut = iToolTipChars;
  // Lengths are UTF-16 units: if unit 3999 is a high surrogate, 3999 units are kept and a
  // 4100-unit message reports 101 more.
  if (strMessage[cut - 1].isHighSurrogate()) --cut;
  return strMessage.left(cut).toString() +
         QString::fromLatin1("... (%1 more characters: Show Message... shows them all)")
             .arg(FormatCount(double(strMessage.size() - cut)));
}

QString TLogTexts::LogViewGetText(const TMsgNotificationList& Store, TRecordIndex Record, int iColumn) {
  if (!Record.Valid() || Record.Value() >= Store.Count()) return {};
  if (iColumn == 0) return FormatDateTime(Store.DateTime(Record));
  if (iColumn == 1) return Store.Message(Record).ToString();
  return {};
}

int TLogTexts::LogViewGetImageIndex(const TMsgNotificationList& Store, TRecordIndex Record, int iColumn) {
  if (iColumn != 1 || !Record.Valid() || Record.Value() >= Store.Count()) return -1;
  return int(Store.NotificationType(Record)) + 2;
}
