// Cuts one log line into classified tokens (interface name, file part, method, parameters) and
// marks the pieces that lie inside a match of the filter expression.
#pragma once

#include <QString>
#include <utility>
#include <vector>

enum TKoTokenType { ttIdentifier, ttKeyword, ttSymbol, ttSpace, ttUnknown };

struct TKoToken {
  TKoToken(const QString& strToken, TKoTokenType eTokenType, bool boolRegExMatch)
      : FToken(strToken), FTokenType(eTokenType), FRegExMatch(boolRegExMatch) {}
  QString FToken;  // never empty
  TKoTokenType FTokenType;
  bool FRegExMatch;  // every character lies inside a match of the expression
};

// Tokenizes the whole message on construction; an instance holds one message and its tokens.
class TKoMessageTokenizer {
 public:
  // An empty expression, or one that fails to compile or to match, flags nothing.
  TKoMessageTokenizer(const QString& strMessage, const QString& strRegEx);
  int Count() const { return int(FTokens.size()); }
  // A copy of the token at a 0-based index; raises std::out_of_range outside 0 .. Count() - 1.
  TKoToken GetToken(int iIndex) const;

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

  std::vector<TKoToken> FTokens;
  QString FMessage;
  qsizetype FMsgPos = 0;  // the parse cursor, 0-based
  std::vector<std::pair<qsizetype, qsizetype>> FMatches;  // (0-based start, length), in order
  bool FIsFiltering = false;
};
