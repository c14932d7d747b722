/*
 * Fills "%" formats with ready-made text and renders pointers and string lists for the log. Both
 * TrelFormat overloads reduce their input to a pair of pointers for the format and another for the
 * values, and share the one template loop.
 */
#include "TrelIDENotifiersFormat.h"

#include <cstdint>
#include <cstring>

namespace {

template <class TChar>
QString Format(const TChar* p, const TChar* end, const QString* Value, const QString* LastValue) {
  QString out;
  out.reserve(end - p);
  for (; p != end; ++p) {
    const char16_t c = char16_t(p[0]);
    // A '%' that ends the format is copied as it is; testing for that here keeps p[1] below within
    // the text.
    if (c != u'%' || p + 1 == end) {
      out += QChar(c);
      continue;
    }
    const char16_t k = char16_t(p[1]);
    // The letter converts nothing: "%s @ %d" with "a.pas" and "12" gives "a.pas @ 12".
    if (k == u's' || k == u'd' || k == u'x' || k == u'p') {
      if (Value != LastValue) out += *Value++;
      ++p;
    } else if (k == u'%') {
      out += QLatin1Char('%');
      ++p;
    } else {
      // Only the '%' is written and p stays on it, so the next round copies the letter after it.
      out += QChar(c);
    }
  }
  return out;
}

}  // namespace

QString TrelFormat(const char* strFormat, std::initializer_list<QString> Values) {
  // Latin-1: each byte is the code unit of its own character.
  const auto* p = reinterpret_cast<const unsigned char*>(strFormat);
  return Format(p, p + std::strlen(strFormat), Values.begin(), Values.end());
}

QString TrelFormat(const QString& strFormat, const QStringList& Values) {
  const auto* p = reinterpret_cast<const char16_t*>(strFormat.constData());
  return Format(p, p + strFormat.size(), Values.constData(), Values.constData() + Values.size());
}

QString HexText(const void* p) { return QString::number(quintptr(p), 16).toUpper(); }

QString PointerText(const void* p) {
  // Two digits for each byte of a pointer: with 8-byte pointers, 0x1A2F becomes
  // "0000000000001A2F".
  return QString::fromLatin1("%1").arg(quintptr(p), int(sizeof(void*) * 2), 16, QLatin1Char('0')).toUpper();
}

QString StringListText(const QStringList* List) {
  if (!List) return QString::fromLatin1("(no list)");
  QString out;
  for (const QString& s : *List) out += s + QLatin1String("\r\n");
  return out;
}
