#include "TrelIDENotifiersFormat.h"

#include <cstdint>

QString TrelFormat(const char* strFormat, std::initializer_list<QString> Values) {
  QString out;
  auto next = Values.begin();
  for (const char* p = strFormat; *p; ++p) {
    if (*p == '%' && p[1]) {
      const char c = p[1];
      if (c == '%') {
        out += QLatin1Char('%');
        ++p;
        continue;
      }
      if ((c == 's' || c == 'd' || c == 'x' || c == 'p') && next != Values.end()) {
        out += *next++;
        ++p;
        continue;
      }
    }
    out += QLatin1Char(*p);
  }
  return out;
}

QString HexText(const void* p) { return QString::number(quintptr(p), 16).toUpper(); }

QString PointerText(const void* p) {
  return QString::fromLatin1("%1").arg(quintptr(p), int(sizeof(void*) * 2), 16, QLatin1Char('0')).toUpper();
}

QString StringListText(const QStringList* List) {
  if (!List) return QString::fromLatin1("(no list)");
  QString out;
  for (const QString& s : *List) out += s + QLatin1String("\r\n");
  return out;
}
