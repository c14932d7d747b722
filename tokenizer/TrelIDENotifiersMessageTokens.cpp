#include "TrelIDENotifiersMessageTokens.h"

#include <algorithm>
#include <stdexcept>

#include "TrelRegEx.h"

TKoMessageTokenizer::TKoMessageTokenizer(const QString& strMessage, const QString& strRegEx)
    : FMessage(strMessage) {
  if (!strRegEx.isEmpty()) {
    try {
      const TTrelRegEx regEx(strRegEx);
      FMatches = regEx.Matches(FMessage);
      FIsFiltering = true;
    } catch (const ERegularExpressionError&) {
      // A bad expression highlights nothing; the window reports it elsewhere.
      FMatches.clear();
      FIsFiltering = false;
    }
  }
  if (!FMessage.isEmpty()) ParseMessage();
}

TKoToken TKoMessageTokenizer::GetToken(int iIndex) const {
  if (iIndex < 0 || size_t(iIndex) >= FTokens.size()) throw std::out_of_range("TKoMessageTokenizer::GetToken");
  return FTokens[size_t(iIndex)];
}

// NUL stands for the end of the message, so an embedded NUL ends tokenizing too.
QChar TKoMessageTokenizer::CurrentChar() const { return FMsgPos < FMessage.size() ? FMessage[FMsgPos] : QChar(); }

void TKoMessageTokenizer::EmitChar(TKoTokenType eTokenType) {
  AddToken(FMsgPos, 1, eTokenType);
  ++FMsgPos;
}

// Cuts the piece [iPos, iPos + iLength) at the match boundaries; all pieces keep its kind.
void TKoMessageTokenizer::AddToken(qsizetype iPos, qsizetype iLength, TKoTokenType eTokenType) {
  if (iLength <= 0) return;
  if (!FIsFiltering || FMatches.empty()) {
    StoreToken(iPos, iLength, eTokenType, false);
    return;
  }
  // Positions below are within the piece; a match may start before it or after its end.
  auto store = [&](qsizetype iFrom, qsizetype iTo, bool boolMatch) {
    iFrom = std::max<qsizetype>(iFrom, 0);
    iTo = std::min(iTo, iLength);
    if (iFrom < iTo) StoreToken(iPos + iFrom, iTo - iFrom, eTokenType, boolMatch);
  };
  qsizetype cur = 0;
  for (const auto& [start, length] : FMatches) {
    // Once the piece is used up no later match can store anything.
    if (cur >= iLength) break;
    const qsizetype s = start - iPos;
    if (cur < s) {
      store(cur, s, false);
      store(s, s + length, true);
      cur = s + length;
    } else if (cur < s + length) {
      store(cur, s + length, true);
      cur = s + length;
    }
  }
  store(cur, iLength, false);
}

void TKoMessageTokenizer::StoreToken(qsizetype iPos, qsizetype iLength, TKoTokenType eTokenType,
                                     bool boolRegExMatch) {
  if (iLength > 0) FTokens.emplace_back(FMessage.mid(iPos, iLength), eTokenType, boolRegExMatch);
}

void TKoMessageTokenizer::ParseMessage() {
  ParseWord();
  ParseFileName();
  if (CurrentChar() == u'.') {
    EmitChar(ttSymbol);
    ParseWord();
    ParseParameters();
  }
  ParseRemainder();
}

void TKoMessageTokenizer::ParseWord() {
  const qsizetype start = FMsgPos;
  for (;;) {
    const char16_t c = CurrentChar().unicode();
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) break;
    ++FMsgPos;
  }
  Emit(start, ttKeyword);
}

void TKoMessageTokenizer::ParseFileName() {
  if (CurrentChar() != u'(') return;
  EmitChar(ttSymbol);
  const qsizetype start = FMsgPos;
  while (!CurrentChar().isNull() && CurrentChar() != u')') ++FMsgPos;
  Emit(start, ttIdentifier);
  if (CurrentChar() == u')') EmitChar(ttSymbol);
}

void TKoMessageTokenizer::ParseParameters() {
  ParseSpace();
  if (CurrentChar() != u'=') return;
  EmitChar(ttSymbol);
  ParseSpace();
  ParseParameter();
  while (CurrentChar() == u',') {
    EmitChar(ttSymbol);
    ParseSpace();
    ParseParameter();
  }
}

void TKoMessageTokenizer::ParseParameter() {
  ParseWord();
  while (CurrentChar() == u'.') {
    EmitChar(ttSymbol);
    ParseWord();
  }
  if (CurrentChar() != u':') return;
  EmitChar(ttSymbol);
  const qsizetype start = FMsgPos;
  while (!CurrentChar().isNull() && CurrentChar() != u',') ++FMsgPos;
  Emit(start, ttIdentifier);
}

void TKoMessageTokenizer::ParseSpace() {
  if (CurrentChar() == u' ') EmitChar(ttSpace);
}

void TKoMessageTokenizer::ParseRemainder() {
  const qsizetype start = FMsgPos;
  while (!CurrentChar().isNull()) ++FMsgPos;
  Emit(start, ttUnknown);
}
