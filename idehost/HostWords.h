// The words of a script line: how a line is cut into words, and the one way back from a text to
// a word of a line.
#pragma once

#include <QString>
#include <vector>

// A word of a script line; a quoted word is never a keyword ("nil" in quotes is the text nil).
struct TWord {
  QString FText;
  bool FQuoted = false;
  bool Is(const char* s) const { return !FQuoted && FText == QLatin1String(s); }
};
using TWords = std::vector<TWord>;

// A script line that cannot be run (exit status 2) or an expectation that failed (exit status 1).
struct TScriptError {
  int FStatus;
  QString FMessage;
};

// Raises the script error of a line that cannot be run.
[[noreturn]] void ScriptFail(const QString& strMessage);

// Cuts a line into words; raises a script error for an unterminated quote.
TWords SplitWords(const QString& strLine);
// TEXT as one word of a line: in quotes, with each " doubled, where it has to be (empty, with a
// space, a tab or a quote, or a quoted keyword); else as it is.
QString WordOf(const TWord& Word);
QString WordOf(const QString& strText);
// The words as a line, each quoted only where it has to be.
QString JoinWords(const TWords& Words);
// A text in double quotes, as messages show it.
QString Quoted(const QString& strText);

// Reads a decimal number (optionally negative, within 32 bits); raises a script error when it is
// not one.
int64_t ParseInteger(const TWord& Word, const QString& strWhat);
// True or False; raises a script error for anything else.
bool ParseBool(const TWord& Word);
// The word ParseBool reads back: "True" or "False".
QString BoolWord(bool b);
