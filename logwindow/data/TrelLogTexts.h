// The texts the list and its data share: a record's date as the list shows it, and a count as
// the status panels, the splash screen and the messages write it.
#pragma once

#include <QString>

namespace TLogTexts {
// "ddd dd/mmm/yyyy hh:nn:ss.zzz" with the locale's names and separators.
QString FormatDateTime(double dtDateTime);
// A count with the locale's thousands separator and no decimals.
QString FormatCount(double dValue);
}  // namespace TLogTexts
