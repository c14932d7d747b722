// Highlight rules: each an expression (PCRE2, ignoring case as the filter does) and a colour; the
// first rule whose expression matches a row's message draws the row on its colour.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TrelMsgText.h"

class TTrelRegEx;

struct TLogHighlightRule {
  QString FExpression;
  uint32_t FColour = 0;  // 0xRRGGBB
  bool operator==(const TLogHighlightRule& o) const = default;
};

class TLogHighlights {
 public:
  TLogHighlights();
  ~TLogHighlights();
  TLogHighlights(const TLogHighlights&) = delete;
  TLogHighlights& operator=(const TLogHighlights&) = delete;

  // Empty when the expression compiles (and is not empty); else why not, in PCRE2's words.
  static QString ExpressionError(const QString& strExpression);
  // "#RRGGBB" (either case) as 0xRRGGBB; nothing for any other text.
  static std::optional<uint32_t> ParseColour(QStringView strColour);
  static QString ColourText(uint32_t iColour);

  // Replaces the rules; a rule whose expression does not compile is left out.
  void SetRules(const std::vector<TLogHighlightRule>& Rules);
  const std::vector<TLogHighlightRule>& Rules() const { return FRules; }
  bool Empty() const { return FRules.empty(); }
  // The colour of the first rule that matches the message; a match that fails matches nothing.
  std::optional<uint32_t> ColourOf(TMsgText Message) const;

 private:
  std::vector<TLogHighlightRule> FRules;
  std::vector<std::unique_ptr<TTrelRegEx>> FCompiled;
};
