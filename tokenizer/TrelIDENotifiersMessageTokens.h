// Cuts one log line into classified tokens (interface name, file part, method, parameters) and
// marks the pieces that lie inside a match of the filter expression.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

class TTrelRegEx;

enum TKoTokenType { ttIdentifier, ttKeyword, ttSymbol, ttSpace, ttUnknown };

struct TKoToken {
  TKoToken(const QString& strToken, TKoTokenType eTokenType, bool boolRegExMatch)
      : FToken(strToken), FTokenType(eTokenType), FRegExMatch(boolRegExMatch) {}
  QString FToken;  // never empty
  TKoTokenType FTokenType;
  bool FRegExMatch;  // every character lies inside a match of the expression
};

// Where a token lies in the message, without a copy of its text.
struct TKoTokenSpan {
  qsizetype FPos;     // 0-based, in UTF-16 code units
  qsizetype FLength;  // never 0
  TKoTokenType FTokenType;
  bool FRegExMatch;
};

// Tokenizes the whole message on construction; an instance holds one message and its tokens.
class TKoMessageTokenizer {
 public:
  // An empty expression, or one that fails to compile or to match, flags nothing.
  TKoMessageTokenizer(const QString& strMessage, const QString& strRegEx);
  // With an expression already compiled (nullptr: none), reading strMessage in place: it must
  // outlive the tokenizer. Only the first iLimit code units are tokenized (all when iLimit < 0):
  // the tokens are those of the whole message, the last cut at iLimit, and the matches marked
  // are the whole message's matches that start before iLimit.
  TKoMessageTokenizer(QStringView strMessage, const TTrelRegEx* RegEx, qsizetype iLimit = -1);
  // The same for a Latin-1 message, matched where it lies: strPrefix holds its first iLimit
  // characters (all of them when iLimit < 0) widened, and is what is tokenized and read in place.
  TKoMessageTokenizer(QStringView strPrefix, QLatin1StringView strMessage, const TTrelRegEx* RegEx, qsizetype iLimit);
  int Count() const { return int(FTokens.size()); }
  // A copy of the token at a 0-based index; raises std::out_of_range outside 0 .. Count() - 1.
  TKoToken GetToken(int iIndex) const;
  // The token at a 0-based index, 0 .. Count() - 1.
  const TKoTokenSpan& Span(int iIndex) const { return FTokens[size_t(iIndex)]; }
  // The text tokenized: the message, or its first iLimit code units.
  QStringView Text() const { return QStringView(FMessage).left(FEnd); }

 private:
  QChar CurrentChar() const;
  void AddToken(qsizetype iPos, qsizetype iLength, TKoTokenType eTokenType);
  void StoreToken(qsizetype iPos, qsizetype iLength, TKoTokenType eTokenType, bool boolRegExMatch);
  void Emit(qsizetype iStart, TKoTokenType eTokenType) { AddToken(iStart, FMsgPos - iStart, eTokenType); }
  void EmitChar(TKoTokenType eTokenType);
  void ParseMessage();
  void ParseWord();
  void ParseFileName();
  void ParseParameters();
  void ParseParameter();
  void ParseSpace();
  void ParseRemainder();

  void Tokenize(const TTrelRegEx* RegEx, QLatin1StringView strLatin1 = {});

  std::vector<TKoTokenSpan> FTokens;
  QString FMessage;
  qsizetype FEnd = 0;                                     // tokenizing stops here: the message's length, or the limit
  qsizetype FMsgPos = 0;                                  // the parse cursor, 0-based
  std::vector<std::pair<qsizetype, qsizetype>> FMatches;  // (0-based start, length), in order
  size_t FMatchFrom = 0;                                  // the matches before this end before the pieces still to come
  bool FIsFiltering = false;
};
