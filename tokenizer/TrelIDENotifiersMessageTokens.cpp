#include "TrelIDENotifiersMessageTokens.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "TrelRegEx.h"

TKoMessageTokenizer::TKoMessageTokenizer(const QString& strMessage, const QString& strRegEx)
    : FMessage(strMessage), FEnd(strMessage.size()) {
  std::unique_ptr<TTrelRegEx> regEx;
  try {
    if (!strRegEx.isEmpty()) regEx = std::make_unique<TTrelRegEx>(strRegEx);
  } catch (const ERegularExpressionError&) {
    // A bad expression highlights nothing; the window reports it elsewhere.
  }
  Tokenize(regEx.get());
}

TKoMessageTokenizer::TKoMessageTokenizer(QStringView strMessage, const TTrelRegEx* RegEx, qsizetype iLimit)
    : FMessage(QString::fromRawData(strMessage.data(), strMessage.size())),
      FEnd(iLimit < 0 ? strMessage.size() : std::min(iLimit, strMessage.size())) {
  Tokenize(RegEx);
}

TKoMessageTokenizer::TKoMessageTokenizer(QStringView strPrefix, QLatin1StringView strMessage, const TTrelRegEx* RegEx,
                                         qsizetype iLimit)
    : FMessage(QString::fromRawData(strPrefix.data(), strPrefix.size())),
      FEnd(iLimit < 0 ? strMessage.size() : std::min({iLimit, strMessage.size(), strPrefix.size()})) {
  Tokenize(RegEx, strMessage);
}

void TKoMessageTokenizer::Tokenize(const TTrelRegEx* RegEx, QLatin1StringView strLatin1) {
  if (RegEx) {
    try {
      // The whole message is the subject, so that each match is what it would be without a limit.
      if (strLatin1.data()) FMatches = RegEx->Matches(strLatin1, FEnd < strLatin1.size() ? FEnd : -1);
      else FMatches = RegEx->Matches(FMessage, FEnd < FMessage.size() ? FEnd : -1);
      FIsFiltering = true;
    } catch (const ERegularExpressionError&) {
      // A match that fails highlights nothing; the window reports it elsewhere.
      FMatches.clear();
      FIsFiltering = false;
    }
  }
  if (FEnd > 0) ParseMessage();
}

TKoToken TKoMessageTokenizer::GetToken(int iIndex) const {
  if (iIndex < 0 || size_t(iIndex) >= FTokens.size()) throw std::out_of_range("TKoMessageTokenizer::GetToken");
  const TKoTokenSpan& t = FTokens[size_t(iIndex)];
  return TKoToken(FMessage.mid(t.FPos, t.FLength), t.FTokenType, t.FRegExMatch);
}

// NUL stands for the end of the message, so an embedded NUL ends tokenizing too.
QChar TKoMessageTokenizer::CurrentChar() const { return FMsgPos < FEnd ? FMessage[FMsgPos] : QChar(); }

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
  // Matches that end at or before the piece cut nothing; pieces come in order, so those are
  // passed over once for all of them.
  while (FMatchFrom < FMatches.size() && FMatches[FMatchFrom].first + FMatches[FMatchFrom].second <= iPos) ++FMatchFrom;
  qsizetype cur = 0;
  for (size_t m = FMatchFrom; m < FMatches.size(); ++m) {
    const auto& [start, length] = FMatches[m];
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

void TKoMessageTokenizer::StoreToken(qsizetype iPos, qsizetype iLength, TKoTokenType eTokenType, bool boolRegExMatch) {
  if (iLength > 0) FTokens.push_back(TKoTokenSpan{iPos, iLength, eTokenType, boolRegExMatch});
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
