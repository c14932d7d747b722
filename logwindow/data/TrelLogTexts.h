// The texts the list and its data share: a record's date as the list shows it, and a count as
// the status panels, the splash screen and the messages write it.
#pragma once

#include <QString>

namespace TLogTexts {
// "ddd dd/mmm/yyyy hh:nn:ss.zzz" with the locale's names and separators.
QString FormatDateTime(double dtDateTime);
// A count with the locale's thousands separator and no decimals.
QString FormatCount(double dValue);
// How much of a message its tooltip holds; a longer one is cut there.
inline constexpr qsizetype iToolTipChars = 4000;
// A message's tooltip: the message alone; cut at iToolTipChars (not inside a surrogate pair) and
// then said so at its end: "... (N more characters: Show Message... shows them all)".
QString MessageToolTip(QStringView strMessage);
}  // namespace TLogTexts
