// The literals every match of an expression must hold, found in the pattern's text, and the
// vectorised scan that finds any of them in the store's text (either width), case ignored as the
// expressions ignore it.
#pragma once

#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

// A piece of text that every match of an expression contains, ignoring case: printable ASCII,
// kept in lower case. The two anchors are the positions a scan looks at first (rare letters).
struct TFoldedLiteral {
  explicit TFoldedLiteral(std::u16string strText);
  std::u16string FText;
  uint32_t FAnchorA = 0, FAnchorB = 0;
  // Whether a scan can find it: an anchor that is 'k' or 's' would miss the Kelvin sign and the
  // long s, which ignoring case also match them, so a literal made only of those is not used.
  bool Usable() const { return FUsable; }

 private:
  bool FUsable = false;
};

// The first place from iFrom on where Literal occurs in Text, ignoring case as the expressions do
// (ASCII letters both ways, the Kelvin sign as k, the long s as s); -1 when it does not.
qsizetype FindFolded(QStringView Text, const TFoldedLiteral& Literal, qsizetype iFrom = 0);

// What the pattern text says about its matches: one of Literals occurs in every match (none
// known: empty), and with LiteralsOnly the pattern is nothing but those alternatives, so that a
// message matches exactly when one of them occurs in it.
struct TRequiredLiterals {
  std::vector<std::u16string> FLiterals;
  bool FLiteralsOnly = false;
};
TRequiredLiterals RequiredLiterals(QStringView strPattern);

// A place where one of the literals occurs, and which (the shortest of those that start there):
// in text of either width, as a pointer to the first byte of its first character.
struct TLiteralHit {
  const char* FAt = nullptr;
  uint32_t FWhich = 0;
};

// The first place in [p, end) where any of Literals (sorted shortest first) occurs, in Latin-1
// text or in UTF-16 text, from and to byte pointers; FAt is null when none does.
TLiteralHit FindAnyLiteral(bool boolLatin1, const char* p, const char* end,
                           const std::vector<TFoldedLiteral>& Literals);
