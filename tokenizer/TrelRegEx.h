// Perl-compatible regular expressions on UTF-16 text (PCRE2's 16-bit library, JIT-compiled),
// with the options of the log window: ignore case and a dot that also matches line breaks.
#pragma once

#include <QString>
#include <QStringView>
#include <stdexcept>
#include <utility>
#include <vector>

// A pattern that does not compile, or a match that fails (a backtracking or depth limit).
class ERegularExpressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  QString Message() const { return QString::fromUtf8(what()); }
};

class TTrelRegEx {
 public:
  // Compiles strPattern; raises ERegularExpressionError when it does not compile.
  explicit TTrelRegEx(const QString& strPattern);
  ~TTrelRegEx();
  TTrelRegEx(const TTrelRegEx&) = delete;
  TTrelRegEx& operator=(const TTrelRegEx&) = delete;

  // Whether the pattern matches anywhere in strSubject. Raises ERegularExpressionError when
  // matching fails. One thread at a time: other threads use a TTrelRegExMatcher each.
  bool IsMatch(QStringView strSubject) const;
  // Every successive, non-overlapping match from left to right: (0-based start, length). With
  // iStartsBefore, only those that start before it: the same as the first ones of all matches,
  // found without looking for the rest.
  std::vector<std::pair<qsizetype, qsizetype>> Matches(QStringView strSubject, qsizetype iStartsBefore = -1) const;
  // The message of the error a match raises past its match limit.
  static QString MatchLimitError();

 private:
  friend class TTrelRegExMatcher;
  struct TImpl;
  TImpl* FImpl;
};

// Matches a compiled expression with match data of its own, so that several threads can match
// one expression at once.
class TTrelRegExMatcher {
 public:
  explicit TTrelRegExMatcher(const TTrelRegEx& RegEx);
  ~TTrelRegExMatcher();
  TTrelRegExMatcher(const TTrelRegExMatcher&) = delete;
  TTrelRegExMatcher& operator=(const TTrelRegExMatcher&) = delete;
  bool IsMatch(QStringView strSubject);

 private:
  const TTrelRegEx& FRegEx;
  void* FMatchData;
  void* FContext;
};
