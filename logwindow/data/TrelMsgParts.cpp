#include "TrelMsgParts.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

size_t MessageKindLength(const char16_t* p, size_t n) {
  size_t k = 0;
#if defined(__SSE2__)
  // Eight places a step, each tested for a whole " = " at once (a space there, "=" after it, a
  // space after that, from three loads): no branch for an "=" alone.
  const __m128i space = _mm_set1_epi16(short(u' ')), equals = _mm_set1_epi16(short(u'='));
  for (; k + 10 <= n; k += 8) {
    const __m128i at = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), space),
                      _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1)), equals)),
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 2)), space));
    if (const unsigned m = unsigned(_mm_movemask_epi8(at))) return k + size_t(__builtin_ctz(m)) / 2;
  }
#endif
  for (; k + 2 < n; ++k)
    if (p[k] == u' ' && p[k + 1] == u'=' && p[k + 2] == u' ') return k;
  return n;
}

// Sixteen places a step.
size_t MessageKindLength(const char* p, size_t n) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' '), equals = _mm_set1_epi8('=');
  for (; k + 18 <= n; k += 16) {
    const __m128i at = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), space),
                      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1)), equals)),
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 2)), space));
    if (const unsigned m = unsigned(_mm_movemask_epi8(at))) return k + size_t(__builtin_ctz(m));
  }
#endif
  for (; k + 2 < n; ++k)
    if (p[k] == ' ' && p[k + 1] == '=' && p[k + 2] == ' ') return k;
  return n;
}

namespace {
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }
bool IsIdentifierStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The length of the item name "Name: " at i of s (the name's, without ": "); 0 when none starts there.
qsizetype ItemNameAt(QStringView s, qsizetype i) {
  qsizetype j = i;
  while (j < s.size() && IsNameChar(s[j])) ++j;
  return j > i && j + 1 < s.size() && s[j] == u':' && s[j + 1] == u' ' ? j - i : 0;
}

// Where the value that starts at i of s ends: at the first ", " followed by another item, not
// within a set or a quoted value that the value starts with.
qsizetype ValueEnd(QStringView s, qsizetype i) {
  qsizetype from = i;
  if (i < s.size() && (s[i] == u'[' || s[i] == u'\'')) {
    // A set to its closing bracket, a quoted value to its closing quote (a doubled quote is one
    // within it); either unclosed runs to the end.
    if (s[i] == u'[') {
      const qsizetype close = s.indexOf(u']', i + 1);
      from = close < 0 ? s.size() : close + 1;
    } else {
      qsizetype j = i + 1;
      for (; j < s.size(); ++j)
        if (s[j] == u'\'') {
          if (j + 1 < s.size() && s[j + 1] == u'\'') ++j;
          else break;
        }
      from = std::min(s.size(), j + 1);
    }
  }
  for (qsizetype at = from;;) {
    at = s.indexOf(u", ", at);
    if (at < 0) return s.size();
    if (ItemNameAt(s, at + 2) > 0) return at;
    at += 2;
  }
}
}  // namespace

TMsgParts::TMsgParts(QStringView Message) {
  const qsizetype eq = Message.indexOf(u" = ");
  FKind = eq < 0 ? Message : Message.first(eq);
  if (eq >= 0) FArguments = Message.sliced(eq + 3);
  // The interface's name, its version the digits it ends in.
  const QStringView k = FKind;
  qsizetype i = 0;
  if (i < k.size() && IsIdentifierStart(k[i]))
    while (i < k.size() && IsIdentifierChar(k[i])) ++i;
  qsizetype v = i;
  while (v > 0 && k[v - 1].isDigit()) --v;
  if (i > 0 && v > 0) {
    FInterface = k.first(v);
    FVersion = k.sliced(v, i - v);
  }
  // The instance to the last ")." (a project's file name may hold parentheses), the method after
  // it; without an instance the method follows the interface's dot.
  qsizetype method = -1;
  if (!FInterface.isNull() && i < k.size() && k[i] == u'(') {
    const qsizetype close = k.lastIndexOf(u").");
    if (close > i) {
      FInstance = k.sliced(i + 1, close - i - 1);
      method = close + 2;
    }
  } else if (!FInterface.isNull() && i < k.size() && k[i] == u'.') {
    method = i + 1;
  }
  if (method > 0 && method < k.size() && IsIdentifierStart(k[method])) {
    qsizetype e = method;
    while (e < k.size() && IsIdentifierChar(k[e])) ++e;
    if (e == k.size()) FMethod = k.sliced(method);
  }
  if (!Valid()) FInterface = FVersion = FInstance = QStringView();
  // The items: a bare value first when the arguments do not start with a name.
  const QStringView a = FArguments;
  for (qsizetype at = 0; !a.isNull() && at <= a.size();) {
    const qsizetype name = ItemNameAt(a, at);
    const qsizetype from = name > 0 ? at + name + 2 : at;
    const qsizetype to = ValueEnd(a, from);
    FItems.push_back({a.sliced(at, name), a.sliced(from, to - from)});
    if (to >= a.size()) break;
    at = to + 2;
  }
}

QStringView TMsgParts::Argument(QStringView Name) const {
  for (const TMsgArgument& item : FItems)
    if (!item.FName.isEmpty() && item.FName == Name) return item.FValue;
  return {};
}

std::vector<QStringView> TMsgParts::ListItems(QStringView Value) {
  std::vector<QStringView> out;
  if (Value.size() >= 2 && Value.front() == u'[' && Value.back() == u']') {
    const QStringView inside = Value.sliced(1, Value.size() - 2);
    if (inside.isEmpty()) return out;
    for (qsizetype at = 0;;) {
      const qsizetype next = inside.indexOf(u", ", at);
      out.push_back(inside.sliced(at, (next < 0 ? inside.size() : next) - at));
      if (next < 0) return out;
      at = next + 2;
    }
  }
  // A string list: each line ended by the recorded line break, or by CR LF as it was sent.
  const QStringView breaks[] = {u"\\n", u"\r\n"};
  for (QStringView lineBreak : breaks) {
    if (!Value.endsWith(lineBreak)) continue;
    for (qsizetype at = 0; at < Value.size();) {
      const qsizetype next = Value.indexOf(lineBreak, at);
      out.push_back(Value.sliced(at, next - at));
      at = next + lineBreak.size();
    }
    return out;
  }
  out.push_back(Value);
  return out;
}

QString TMsgParts::Unquoted(QStringView Value) {
  if (Value.size() < 2 || Value.front() != u'\'' || Value.back() != u'\'') return Value.toString();
  QString out = Value.sliced(1, Value.size() - 2).toString();
  out.replace(QStringLiteral("''"), QStringLiteral("'"));
  return out;
}
