// The texts the list and its data share: a record's date as the list shows it, a count as the
// status panels, the splash screen and the messages write it, and a record's cells.
#pragma once

#include <QString>

#include "TrelLogIndex.h"

class TMsgNotificationList;

namespace TLogTexts {
// "ddd dd/mmm/yyyy hh:nn:ss.zzz" with the locale's names and separators.
QString FormatDateTime(double dtDateTime);
// The locale's date and time separators, as FormatDateTime writes them.
QString DateSeparator();
QString TimeSeparator();
// A count with the locale's thousands separator and no decimals.
QString FormatCount(double dValue);
// How much of a message its tooltip holds; a longer one is cut there.
inline constexpr qsizetype iToolTipChars = 4000;
// A message's tooltip: the message alone; cut at iToolTipChars (not inside a surrogate pair) and
// then said so at its end: "... (N more characters: Show Message... shows them all)".
QString MessageToolTip(QStringView strMessage);
// The text of a cell of a record (column 0 the date, 1 the message), and its image (-1, or the
// index into the window's images: a category c has image c + 2); nothing for a record the store
// does not hold.
QString LogViewGetText(const TMsgNotificationList& Store, TRecordIndex Record, int iColumn);
int LogViewGetImageIndex(const TMsgNotificationList& Store, TRecordIndex Record, int iColumn);
}  // namespace TLogTexts
