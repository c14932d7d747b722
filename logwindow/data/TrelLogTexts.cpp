#include "TrelLogTexts.h"

#include <QDateTime>
#include <QLocale>

#include "TrelIDENotificationTypes.h"
#include "TrelMsgNotificationList.h"

namespace {
// The first character of a format that is not a letter or a quote: the locale's separator.
QString SeparatorOf(const QString& strFormat, const char* strFallback) {
  for (QChar c : strFormat)
    if (!c.isLetter() && c != u'\'' && !c.isSpace()) return QString(c);
  return QString::fromLatin1(strFallback);
}
}  // namespace

QString TLogTexts::DateSeparator() { return SeparatorOf(QLocale().dateFormat(QLocale::ShortFormat), "/"); }
QString TLogTexts::TimeSeparator() { return SeparatorOf(QLocale().timeFormat(QLocale::ShortFormat), ":"); }

QString TLogTexts::FormatDateTime(double dtDateTime) {
  const QLocale loc;
  const TDayAndMSec dt = SplitDays(dtDateTime);
  const QString dateSep = DateSeparator();
  const QString timeSep = TimeSeparator();
  const QDate d = QDate::fromJulianDay(dt.FJulianDay);
  const QTime t = QTime::fromMSecsSinceStartOfDay(dt.FMSec);
  auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
  return loc.dayName(d.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + two(d.day()) + dateSep +
         loc.monthName(d.month(), QLocale::ShortFormat) + dateSep +
         QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char(' ') + two(t.hour()) + timeSep +
         two(t.minute()) + timeSep + two(t.second()) + QLatin1Char('.') +
         QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
}

QString TLogTexts::FormatCount(double dValue) {
  QLocale loc;
  loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
  return loc.toString(dValue, 'f', 0);
}

QString TLogTexts::MessageToolTip(QStringView strMessage) {
  if (strMessage.size() <= iToolTipChars) return strMessage.toString();
  qsizetype cut = iToolTipChars;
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
