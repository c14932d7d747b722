/*
 * Maps each UTF-16 unit on its own, so U+001B becomes \x1b and U+0085 becomes \x85, while units
 * from 0xA0 up, surrogates included, pass unchanged.
 */
#include "HostPrintable.h"

QString PrintableText(const QString& strText) {
  QString out;
  out.reserve(strText.size());
  for (QChar c : strText) {
    const char16_t u = c.unicode();
    if (u == 0) out += QLatin1String("\\0");
    else if (u == u'\n') out += QLatin1String("\\n");
    else if (u == u'\r') out += QLatin1String("\\r");
    else if (u == u'\t') out += QLatin1String("\\t");
    else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
    else out += c;
  }
  return out;
}
