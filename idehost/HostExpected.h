// What every expectation shares: the failure it ends the script with, and the value it checks,
// TEXT or `like REGEX`.
#pragma once

#include <QString>
#include <cstddef>

#include "HostWords.h"

// Ends the script with status 1: "expected WHAT EXPECTED, got GOT".
[[noreturn]] void ExpectFail(const QString& strWhat, const QString& strExpected, const QString& strGot);

// A value for an expectation: TEXT, or `like REGEX` matched as a whole.
struct TExpected {
  QString FText;
  bool FLike = false;
  bool Holds(const QString& got) const;
  QString Shown() const { return FLike ? QStringLiteral("like ") + Quoted(FText) : Quoted(FText); }
};

// The TEXT or `like REGEX` that ends the line from word POS on.
TExpected ExpectedAt(const TWords& w, size_t pos);

// TEXT with \t, \n and \\ standing for a tab, a line break and a backslash; another escape is a
// script error.
QString Unescaped(const QString& strText);
// A text as an expectation shows it: escaped as it is written, in quotes.
QString Escaped(const QString& strText);
// Whether strGot is the TEXT (escaped as for Unescaped) or matches the `like REGEX` (dot matching
// line breaks) that ends the line from word POS on; *Shown is the expected value as a failure
// shows it.
bool Matches(const TWords& w, size_t pos, const QString& strGot, QString* Shown);
