/*
 * Compares two names in place, building no upper-case copies.
 */
#include "HostFileNames.h"

bool SameFileName(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    // The offset is 32: 'q' (113) becomes 'Q' (81).
    if (x >= u'a' && x <= u'z') x = char16_t(x - (u'a' - u'A'));
    if (y >= u'a' && y <= u'z') y = char16_t(y - (u'a' - u'A'));
    if (x != y) return false;
  }
  return true;
}
