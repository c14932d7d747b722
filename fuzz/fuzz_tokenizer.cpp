// The message tokenizer on any message and any expression. On every input: the tokens joined give
// the message up to its first NUL, no token is empty, and a character lies in a flagged token
// exactly when it lies inside a match of the expression (matches computed here on their own), and
// a message of Latin-1 characters gives the same matches in Latin-1 as in UTF-16.
// Input: byte 0 picks the message's encoding (bit 0: raw UTF-16 code units, else UTF-8), byte 1
// is the expression's length in bytes (UTF-8), then the expression, then the message.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "TrelIDENotifiersMessageTokens.h"
#include "TrelRegEx.h"

namespace {
[[noreturn]] void Fail(const char* what, const QString& msg, const QString& re) {
  std::fprintf(stderr, "fuzz_tokenizer: %s\n  message %s\n  expression %s\n", what, msg.toUtf8().toHex(' ').constData(),
               re.toUtf8().constData());
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool utf16 = data[0] & 1;
  const size_t reLen = std::min<size_t>(data[1], size - 2);
  const QString re = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(reLen));
  const uint8_t* m = data + 2 + reLen;
  const size_t mLen = size - 2 - reLen;
  const QString msg = utf16 ? QString(reinterpret_cast<const QChar*>(
                                          QByteArray(reinterpret_cast<const char*>(m), qsizetype(mLen)).constData()),
                                      qsizetype(mLen / 2))
                            : QString::fromUtf8(reinterpret_cast<const char*>(m), qsizetype(mLen));

  const TKoMessageTokenizer tok(msg, re);
  const qsizetype nul = msg.indexOf(QChar(0));
  const qsizetype end = nul < 0 ? msg.size() : nul;

  // Which characters lie inside a match; none when the expression is empty, bad or fails.
  std::vector<bool> inMatch(size_t(msg.size()), false);
  if (!re.isEmpty()) {
    try {
      const TTrelRegEx regEx(re);
      qsizetype last = 0;
      const auto matches = regEx.Matches(msg);
      for (const auto& [s, l] : matches) {
        if (s < last || l < 0 || s + l > msg.size()) Fail("matches out of order or out of bounds", msg, re);
        for (qsizetype i = s; i < s + l; ++i) inMatch[size_t(i)] = true;
        last = s + l;
      }
      if (std::all_of(msg.begin(), msg.end(), [](QChar c) { return c.unicode() < 0x100; })) {
        const QByteArray latin1 = msg.toLatin1();
        const QLatin1StringView narrow(latin1.constData(), latin1.size());
        // Compared where both widths come to an answer: a match limit may fall apart between them.
        try {
          if (regEx.Matches(narrow) != matches) Fail("the matches in Latin-1 differ", msg, re);
          if (regEx.IsMatch(narrow) != !matches.empty()) Fail("IsMatch in Latin-1 differs", msg, re);
        } catch (const ERegularExpressionError&) {
        }
      }
    } catch (const ERegularExpressionError&) {
      std::fill(inMatch.begin(), inMatch.end(), false);
    }
  }

  QString joined;
  for (int i = 0; i < tok.Count(); ++i) {
    const TKoToken t = tok.GetToken(i);
    if (t.FToken.isEmpty()) Fail("an empty token", msg, re);
    for (qsizetype k = 0; k < t.FToken.size(); ++k) {
      const qsizetype at = joined.size() + k;
      if (at < msg.size() && inMatch[size_t(at)] != t.FRegExMatch)
        Fail("a token's flag differs from the matches", msg, re);
    }
    joined += t.FToken;
  }
  if (joined != msg.left(end)) Fail("the tokens do not join to the message", msg, re);
  return 0;
}
