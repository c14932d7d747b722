// Perl-compatible regular expressions on UTF-16 text (PCRE2's 16-bit library, JIT-compiled),
// with the options of the log window: ignore case and a dot that also matches line breaks. Text
// kept in Latin-1 is matched by the same pattern compiled for PCRE2's 8-bit library, with tables
// that give it the 16-bit code's matches on those characters (case ignored as Unicode has it
// for Latin-1 letters, the classes ASCII as in UTF mode); a pattern the 8-bit library cannot take
// as the same (a character above U+00FF, (*UTF), (*UCP)...) matches Latin-1 text widened.
#pragma once

#include <QLatin1StringView>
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
  bool IsMatch(QLatin1StringView strSubject) const;
  // Whether Latin-1 text is matched as it lies (else it is widened first).
  bool MatchesLatin1Directly() const;
  // Every successive, non-overlapping match from left to right: (0-based start, length). With
  // iStartsBefore, only those that start before it: the same as the first ones of all matches,
  // found without looking for the rest.
  std::vector<std::pair<qsizetype, qsizetype>> Matches(QStringView strSubject, qsizetype iStartsBefore = -1) const;
  // The same in Latin-1 text (positions count characters either way).
  std::vector<std::pair<qsizetype, qsizetype>> Matches(QLatin1StringView strSubject,
                                                       qsizetype iStartsBefore = -1) const;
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
  bool IsMatch(QLatin1StringView strSubject);

 private:
  const TTrelRegEx& FRegEx;
  void* FMatchData;
  void* FContext;
  void* FMatchData8 = nullptr;
  void* FContext8 = nullptr;
  QString FWide;  // a Latin-1 subject widened, for a pattern without an 8-bit code
};
