/*
 * Checks and compiles highlight rules and finds the colour for a message. SetRules passes each
 * rule through ExpressionError, then fills FRules and FCompiled together, so that index i is the
 * same rule in both; ColourOf depends on this. The two colour functions convert between text and
 * number and touch no rules.
 */
#include "TrelLogHighlights.h"

#include "TrelRegEx.h"

TLogHighlights::TLogHighlights() = default;
TLogHighlights::~TLogHighlights() = default;

QString TLogHighlights::ExpressionError(const QString& strExpression) {
  if (strExpression.isEmpty()) return QString::fromLatin1("an empty expression matches every message");
  try {
    const TTrelRegEx re(strExpression);
  } catch (const ERegularExpressionError& e) {
    return e.Message();
  }
  return {};
}

std::optional<uint32_t> TLogHighlights::ParseColour(QStringView strColour) {
  if (strColour.size() != 7 || strColour[0] != u'#') return std::nullopt;
  uint32_t v = 0;
  for (qsizetype i = 1; i < 7; ++i) {
    const char16_t c = strColour[i].unicode();
    uint32_t d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return std::nullopt;
    // Each digit moves the earlier ones up four bits: "#1A2b3C" ends as 0x1A2B3C.
    v = v << 4 | d;
  }
  return v;
}

QString TLogHighlights::ColourText(uint32_t iColour) {
  // Bits above the low 24 are dropped and zeros pad to six digits: 0xFF gives "#0000FF".
  return QString::fromLatin1("#%1").arg(iColour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

void TLogHighlights::SetRules(const std::vector<TLogHighlightRule>& Rules) {
  FRules.clear();
  FCompiled.clear();
  for (const TLogHighlightRule& r : Rules) {
    // A rule skipped here is missing from both lists, so Rules() may be shorter than what was
    // passed.
    if (!ExpressionError(r.FExpression).isEmpty()) continue;
    FRules.push_back(r);
    FCompiled.push_back(std::make_unique<TTrelRegEx>(r.FExpression));
  }
}

std::optional<uint32_t> TLogHighlights::ColourOf(TMsgText Message) const {
  for (size_t i = 0; i < FCompiled.size(); ++i) {
    try {
      const TTrelRegEx& re = *FCompiled[i];
      if (Message.IsLatin1() ? re.IsMatch(Message.Latin1()) : re.IsMatch(Message.Utf16())) return FRules[i].FColour;
    } catch (const ERegularExpressionError&) {
      // Past its match limit: this rule does not match; the next may.
    }
  }
  return std::nullopt;
}
