// The message tokenizer: a table of messages and expressions with the tokens they give, and the
// two invariants (the tokens join to the message up to its first NUL; a character is flagged
// exactly when it lies inside a match) checked on every row.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "TrelIDENotifiersMessageTokens.h"
#include "TrelRegEx.h"

namespace {

// An expected or actual token in the form the table compares: its text, its kind and whether it
// lies in a match. Position is not held here, since the Table test works it out by adding up the
// lengths of the texts.
struct Tok {
  QString text;
  TKoTokenType kind;
  bool match;
};

// Short names keep a table row readable. S is a symbol such as "(" or ":", while a blank is W, so
// the two are easily swapped when a row is added.
constexpr auto I = ttIdentifier;
constexpr auto K = ttKeyword;
constexpr auto S = ttSymbol;
constexpr auto W = ttSpace;
constexpr auto U = ttUnknown;

// A row of the table. An empty regex stands for no expression. The tokens are listed after cutting
// at match edges, so a word that is partly matched takes several entries with the same kind, as
// "IOTAWizard" with "iota" gives "IOTA" flagged and "Wizard" not.
struct Case {
  const char* name;
  QString message;
  QString regex;
  std::vector<Tok> tokens;
};

// With no length given, fromUtf16 reads up to the terminating zero, so a literal with a NUL inside
// would be cut there. Messages that need one are put together by WithNul instead.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }
// A message holding a NUL, which a C string literal cannot carry.
QString WithNul(const char16_t* before, const char16_t* after) { return Q(before) + QChar(0) + Q(after); }

// The enumerator's value is the index, so the names must stand in the order of TKoTokenType. A
// kind added to the enum needs its name here too, or the read goes past the array.
const char* KindName(TKoTokenType e) {
  static const char* const names[] = {"ttIdentifier", "ttKeyword", "ttSymbol", "ttSpace", "ttUnknown"};
  return names[e];
}

// Writes a token list as one line, for example "[IOTA|ttKeyword|*] [Wizard|ttKeyword] ", where the
// star marks a match. Comparing two such strings checks text, kind, flag and order at once, and a
// failure prints both lists whole.
std::string Describe(const std::vector<Tok>& v) {
  std::string out;
  // Appended piece by piece: GCC 12 at -O3 takes a chain of string + for an overlapping copy.
  for (const Tok& t : v) {
    out += '[';
    out += t.text.toStdString();
    out += '|';
    out += KindName(t.kind);
    if (t.match) out += "|*";
    out += "] ";
  }
  return out;
}

// Goes through Count and GetToken, so the table also exercises the copying access; the test of cut
// messages further down reads the spans directly.
std::vector<Tok> Tokens(const TKoMessageTokenizer& tk) {
  std::vector<Tok> out;
  for (int i = 0; i < tk.Count(); ++i) {
    const TKoToken t = tk.GetToken(i);
    out.push_back({t.FToken, t.FTokenType, t.FRegExMatch});
  }
  return out;
}

// Which characters of the message lie inside a match, worked out from the matches alone.
std::vector<bool> MatchedChars(const QString& message, const QString& regex) {
  // Sized for the full message, also behind a NUL, because a match can reach past it: in the row
  // with "x.y" the match covers indexes 2 to 4 although the tokens end after index 2.
  std::vector<bool> in(size_t(message.size()), false);
  // No expression means no match at all, so nothing is compiled or run for it.
  if (regex.isEmpty()) return in;
  try {
    const TTrelRegEx re(regex);
    // Start and length count UTF-16 units: in "A.B = X: \U0001F600 y" the emoji takes indexes 9
    // and 10, and the match of "y" starts at 12. A match of length 0 marks nothing, which is why
    // "x*" flags no character of "AB.C".
    for (auto [start, length] : re.Matches(message))
      for (qsizetype i = start; i < start + length; ++i) in[size_t(i)] = true;
  } catch (const ERegularExpressionError&) {
    // An expression that does not compile and a match that runs into its limit have the same
    // result, no flag anywhere, even for matches that could have been found earlier in the
    // message.
    std::fill(in.begin(), in.end(), false);
  }
  return in;
}

// The rows fix the grammar by example. In "X.Y  = 1" one blank is taken after the method, then "="
// is expected but a second blank comes, so " = 1" becomes one ttUnknown token. New rows are also
// put through the invariant checks of the Table test, so they need no further code.
const std::vector<Case>& Cases() {
  // Built at the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<Case> cases = {
      {"worked example",
       Q(u"IOTAModuleNotifier90(Unit1.pas).AfterRename = OldFileName: a.pas, NewFileName: b.pas"),
       Q(u"file"),
       {{Q(u"IOTAModuleNotifier90"), K, false},
        {Q(u"("), S, false},
        {Q(u"Unit1.pas"), I, false},
        {Q(u")"), S, false},
        {Q(u"."), S, false},
        {Q(u"AfterRename"), K, false},
        {Q(u" "), W, false},
        {Q(u"="), S, false},
        {Q(u" "), W, false},
        {Q(u"Old"), K, false},
        {Q(u"File"), K, true},
        {Q(u"Name"), K, false},
        {Q(u":"), S, false},
        {Q(u" a.pas"), I, false},
        {Q(u","), S, false},
        {Q(u" "), W, false},
        {Q(u"New"), K, false},
        {Q(u"File"), K, true},
        {Q(u"Name"), K, false},
        {Q(u":"), S, false},
        {Q(u" b.pas"), I, false}}},
      {"two spaces before the equals sign leave a remainder",
       Q(u"X.Y  = 1"),
       QString(),
       {{Q(u"X"), K, false}, {Q(u"."), S, false}, {Q(u"Y"), K, false}, {Q(u" "), W, false}, {Q(u" = 1"), U, false}}},
      {"empty message", QString(), QString(), {}},
      {"empty message with an expression", QString(), Q(u"a"), {}},
      {"no expression: the grammar's pieces, none flagged",
       Q(u"IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, Cancel: False"),
       QString(),
       {{Q(u"IOTAIDENotifier"), K, false},
        {Q(u"."), S, false},
        {Q(u"FileNotification"), K, false},
        {Q(u" "), W, false},
        {Q(u"="), S, false},
        {Q(u" "), W, false},
        {Q(u"NotifyCode"), K, false},
        {Q(u":"), S, false},
        {Q(u" ofnFileOpened"), I, false},
        {Q(u","), S, false},
        {Q(u" "), W, false},
        {Q(u"Cancel"), K, false},
        {Q(u":"), S, false},
        {Q(u" False"), I, false}}},
      {"an expression that does not compile flags nothing",
       Q(u"IOTAWizard.Execute"),
       Q(u"(exec"),
       {{Q(u"IOTAWizard"), K, false}, {Q(u"."), S, false}, {Q(u"Execute"), K, false}}},
      {"a match failing on the backtracking limit flags nothing",
       Q(u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"),
       Q(u"(a+)+x|a"),
       {{Q(u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), K, false}, {Q(u"!"), U, false}}},
      {"match at the very start, ignoring case",
       Q(u"IOTAWizard.Execute"),
       Q(u"iota"),
       {{Q(u"IOTA"), K, true}, {Q(u"Wizard"), K, false}, {Q(u"."), S, false}, {Q(u"Execute"), K, false}}},
      {"match at the very end",
       Q(u"IOTAWizard.Execute"),
       Q(u"cute$"),
       {{Q(u"IOTAWizard"), K, false}, {Q(u"."), S, false}, {Q(u"Exe"), K, false}, {Q(u"cute"), K, true}}},
      {"match spanning three tokens keeps each kind",
       Q(u"IOTACompileNotifier80.AfterCompile"),
       Q(u"80.After"),
       {{Q(u"IOTACompileNotifier"), K, false},
        {Q(u"80"), K, true},
        {Q(u"."), S, true},
        {Q(u"After"), K, true},
        {Q(u"Compile"), K, false}}},
      {"one-character match on a symbol",
       Q(u"A.B = C: d"),
       Q(u"="),
       {{Q(u"A"), K, false},
        {Q(u"."), S, false},
        {Q(u"B"), K, false},
        {Q(u" "), W, false},
        {Q(u"="), S, true},
        {Q(u" "), W, false},
        {Q(u"C"), K, false},
        {Q(u":"), S, false},
        {Q(u" d"), I, false}}},
      {"match whose last character begins the next token",
       Q(u"IOTACompileNotifier80.AfterCompile"),
       Q(u"80\\."),
       {{Q(u"IOTACompileNotifier"), K, false},
        {Q(u"80"), K, true},
        {Q(u"."), S, true},
        {Q(u"AfterCompile"), K, false}}},
      {"several matches inside one token",
       Q(u"IOTAIDENotifier"),
       Q(u"i"),
       {{Q(u"I"), K, true},
        {Q(u"OTA"), K, false},
        {Q(u"I"), K, true},
        {Q(u"DENot"), K, false},
        {Q(u"i"), K, true},
        {Q(u"f"), K, false},
        {Q(u"i"), K, true},
        {Q(u"er"), K, false}}},
      {"empty matches cut a piece but flag nothing",
       Q(u"AB.C"),
       Q(u"x*"),
       {{Q(u"A"), K, false}, {Q(u"B"), K, false}, {Q(u"."), S, false}, {Q(u"C"), K, false}}},
      {"a dot matches a line break",
       Q(u"Xa\nb"),
       Q(u"A.B"),
       {{Q(u"X"), K, false}, {Q(u"a"), K, true}, {Q(u"\nb"), U, true}}},
      {"no first word: the file part follows",
       Q(u"(Unit1.pas).Foo"),
       QString(),
       {{Q(u"("), S, false},
        {Q(u"Unit1.pas"), I, false},
        {Q(u")"), S, false},
        {Q(u"."), S, false},
        {Q(u"Foo"), K, false}}},
      {"no first word and no file part: all remainder",
       Q(u"[wsEnabled].X"),
       QString(),
       {{Q(u"[wsEnabled].X"), U, false}}},
      {"file part without a closing parenthesis runs to the end",
       Q(u"IOTAModuleNotifier(C:\\My Src\\a.b.pas"),
       Q(u"src"),
       {{Q(u"IOTAModuleNotifier"), K, false},
        {Q(u"("), S, false},
        {Q(u"C:\\My "), I, false},
        {Q(u"Src"), I, true},
        {Q(u"\\a.b.pas"), I, false}}},
      {"empty file part",
       Q(u"IOTAModuleNotifier().Modified"),
       QString(),
       {{Q(u"IOTAModuleNotifier"), K, false},
        {Q(u"("), S, false},
        {Q(u")"), S, false},
        {Q(u"."), S, false},
        {Q(u"Modified"), K, false}}},
      {"text not beginning with a dot goes to the remainder",
       Q(u"IOTAFoo(x) bar.Baz"),
       QString(),
       {{Q(u"IOTAFoo"), K, false},
        {Q(u"("), S, false},
        {Q(u"x"), I, false},
        {Q(u")"), S, false},
        {Q(u" bar.Baz"), U, false}}},
      {"a comma cuts a value; the rest parses as the next parameter",
       Q(u"A.B = Files: a.pas, b.pas"),
       QString(),
       {{Q(u"A"), K, false},
        {Q(u"."), S, false},
        {Q(u"B"), K, false},
        {Q(u" "), W, false},
        {Q(u"="), S, false},
        {Q(u" "), W, false},
        {Q(u"Files"), K, false},
        {Q(u":"), S, false},
        {Q(u" a.pas"), I, false},
        {Q(u","), S, false},
        {Q(u" "), W, false},
        {Q(u"b"), K, false},
        {Q(u"."), S, false},
        {Q(u"pas"), K, false}}},
      {"dotted parameter name, value keeps its leading space",
       Q(u"IOTAEditorNotifier.EditorViewModified = View.TopRow: 12"),
       QString(),
       {{Q(u"IOTAEditorNotifier"), K, false},
        {Q(u"."), S, false},
        {Q(u"EditorViewModified"), K, false},
        {Q(u" "), W, false},
        {Q(u"="), S, false},
        {Q(u" "), W, false},
        {Q(u"View"), K, false},
        {Q(u"."), S, false},
        {Q(u"TopRow"), K, false},
        {Q(u":"), S, false},
        {Q(u" 12"), I, false}}},
      {"a parameter without a colon leaves the rest to the remainder",
       Q(u"A.B = some words"),
       QString(),
       {{Q(u"A"), K, false},
        {Q(u"."), S, false},
        {Q(u"B"), K, false},
        {Q(u" "), W, false},
        {Q(u"="), S, false},
        {Q(u" "), W, false},
        {Q(u"some"), K, false},
        {Q(u" words"), U, false}}},
      {"method without parameters, trailing space then remainder",
       Q(u"A.B  x"),
       QString(),
       {{Q(u"A"), K, false}, {Q(u"."), S, false}, {Q(u"B"), K, false}, {Q(u" "), W, false}, {Q(u" x"), U, false}}},
      {"equals sign at the end",
       Q(u"A.B ="),
       QString(),
       {{Q(u"A"), K, false}, {Q(u"."), S, false}, {Q(u"B"), K, false}, {Q(u" "), W, false}, {Q(u"="), S, false}}},
      {"a word may begin with a digit; underscore ends it",
       Q(u"90a_b"),
       QString(),
       {{Q(u"90a"), K, false}, {Q(u"_b"), U, false}}},
      {"a letter outside ASCII ends a word",
       Q(u"Abc\u00E9.X"),
       Q(u"\u00C9"),
       {{Q(u"Abc"), K, false}, {Q(u"\u00E9"), U, true}, {Q(u".X"), U, false}}},
      {"a non-ASCII first letter: no first word", Q(u"\u00DCnit.X"), QString(), {{Q(u"\u00DCnit.X"), U, false}}},
      {"positions count UTF-16 code units",
       Q(u"A.B = X: \U0001F600 y"),
       Q(u"y"),
       {{Q(u"A"), K, false},
        {Q(u"."), S, false},
        {Q(u"B"), K, false},
        {Q(u" "), W, false},
        {Q(u"="), S, false},
        {Q(u" "), W, false},
        {Q(u"X"), K, false},
        {Q(u":"), S, false},
        {Q(u" \U0001F600 "), I, false},
        {Q(u"y"), I, true}}},
      {"a NUL ends tokenizing",
       WithNul(u"A.B", u"C = D: e"),
       QString(),
       {{Q(u"A"), K, false}, {Q(u"."), S, false}, {Q(u"B"), K, false}}},
      {"a NUL inside the file part ends it and everything",
       WithNul(u"A(x", u"y).B"),
       Q(u"x.y"),
       {{Q(u"A"), K, false}, {Q(u"("), S, false}, {Q(u"x"), I, true}}},
      {"a NUL at the start gives no token", WithNul(u"", u"A.B"), Q(u"a"), {}},
      {"the whole message matched",
       Q(u"A.B = C: d"),
       Q(u".*"),
       {{Q(u"A"), K, true},
        {Q(u"."), S, true},
        {Q(u"B"), K, true},
        {Q(u" "), W, true},
        {Q(u"="), S, true},
        {Q(u" "), W, true},
        {Q(u"C"), K, true},
        {Q(u":"), S, true},
        {Q(u" d"), I, true}}},
  };
  return cases;
}

TEST(MessageTokenizer, Table) {
  for (const Case& c : Cases()) {
    // Adds the row's name to the failures below; without it they would not tell which row they
    // belong to.
    SCOPED_TRACE(c.name);
    const TKoMessageTokenizer tk(c.message, c.regex);
    const std::vector<Tok> got = Tokens(tk);
    // A mismatch does not end the test, so the invariants are still checked for this row and the
    // later rows still run.
    EXPECT_EQ(Describe(got), Describe(c.tokens));

    // The tokens join to the message up to its first NUL, none of them empty.
    const qsizetype nul = c.message.indexOf(QChar(0));
    // For "A.B", a NUL and "C = D: e" the index is 3 and the prefix "A.B"; without a NUL it is the
    // whole message.
    const QString prefix = nul < 0 ? c.message : c.message.left(nul);
    QString joined;
    for (const Tok& t : got) {
      // Checked apart from the join, because an empty token would leave the joined text unchanged
      // and go unnoticed there.
      EXPECT_FALSE(t.text.isEmpty());
      joined += t.text;
    }
    EXPECT_EQ(joined, prefix);

    // A character is in a flagged token exactly when it lies inside a match.
    const std::vector<bool> in = MatchedChars(c.message, c.regex);
    // Runs on across the tokens and serves as an index into the message, which holds because the
    // tokens join to its beginning. With "cute$" on "IOTAWizard.Execute" the tokens before the
    // match take indexes 0 to 13, and "cute" takes 14 to 17, the flagged ones.
    qsizetype pos = 0;
    for (const Tok& t : got)
      for (qsizetype i = 0; i < t.text.size(); ++i, ++pos) EXPECT_EQ(t.match, in[size_t(pos)]) << "at " << pos;
  }
}

// No "x" follows the run of "a", so the nested repeats try the ways to split the run, and their
// number doubles with each further "a": 4 for three letters, 8 for four. The limit has to end this
// with an exception rather than a list of partial results.
TEST(RegEx, CatastrophicBacktrackingRaisesTheMatchLimitError) {
  // Without the limit the second alternative would match every "a".
  const TTrelRegEx re(QString::fromLatin1("(a+)+x|a"));
  EXPECT_THROW(re.Matches(QString::fromLatin1("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")), ERegularExpressionError);
}

TEST(MessageTokenizer, GetTokenOutsideTheListRaises) {
  const TKoMessageTokenizer tk(QString::fromLatin1("IOTAWizard.Execute"), QString());
  // The three are "IOTAWizard", "." and "Execute", so the valid indexes are 0 to 2 and the checks
  // below probe both sides of that range.
  ASSERT_EQ(tk.Count(), 3);
  EXPECT_EQ(tk.GetToken(2).FToken, QString::fromLatin1("Execute"));
  EXPECT_THROW(tk.GetToken(-1), std::out_of_range);
  EXPECT_THROW(tk.GetToken(3), std::out_of_range);
  // Braces are needed: with parentheses the line would declare a function taking two function
  // parameters, not an object.
  const TKoMessageTokenizer empty{QString(), QString()};
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_THROW(empty.GetToken(0), std::out_of_range);
}

// Tokenizing the first part of a message gives the whole message's tokens up to that point, the
// last one cut there, with the same matches marked: for every length, structure and expression.
TEST(MessageTokenizer, FirstPartAsTheWholeCutThere) {
  // The messages differ in structure, so that the cut falls in file parts, names, separators,
  // values and plain remainders.
  const char* messages[] = {
      "IOTAModuleNotifier90(Unit1.pas).AfterRename = OldFileName: a.pas, NewFileName: b.pas",
      "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: C:\\Src\\Unit1.pas, Cancel: False",
      "Plain words (not a file name", "x.y.z = a.b.c: d, e: f"};
  // Some patterns depend on text behind the cut. "e(?=.*False)" matches only while "False"
  // follows, and "[^,]+," needs its closing comma, so matching just the first part would lose
  // flags that the whole message has.
  const char* patterns[] = {"", "notifier|file", "a", "x*", "\\.pas", "e(?=.*False)", "[^,]+,"};
  for (const char* m : messages) {
    const QString msg = QString::fromUtf8(m);
    for (const char* p : patterns) {
      std::unique_ptr<TTrelRegEx> re;
      // The empty pattern leaves the pointer null, which is how this constructor is given no
      // expression. Otherwise one compiled expression serves the whole message and all its cuts.
      if (*p) re = std::make_unique<TTrelRegEx>(QString::fromUtf8(p));
      const TKoMessageTokenizer whole(msg, re.get());
      // Both ends are included: 0 must give no token, and the full size must give the same tokens
      // as no limit.
      for (qsizetype limit = 0; limit <= msg.size(); ++limit) {
        const TKoMessageTokenizer part(msg, re.get(), limit);
        // Position, length, kind and flag as a tuple, which brings the comparison along; the kind
        // is turned into an int.
        std::vector<std::tuple<qsizetype, qsizetype, int, bool>> expected, got;
        for (int i = 0; i < whole.Count(); ++i) {
          const TKoTokenSpan& t = whole.Span(i);
          // Spans come in message order, so the first one starting at or behind the limit ends the
          // list. Stopping at equality also keeps out a token of length 0.
          if (t.FPos >= limit) break;
          // Shortens only the token the limit falls into. In the first message, without an
          // expression, "Unit1.pas" starts at 21 with length 9; a limit of 25 gives min(9, 4), so
          // "Unit" with its kind and flag unchanged.
          expected.emplace_back(t.FPos, std::min(t.FLength, limit - t.FPos), int(t.FTokenType), t.FRegExMatch);
        }
        for (int i = 0; i < part.Count(); ++i) {
          const TKoTokenSpan& t = part.Span(i);
          got.emplace_back(t.FPos, t.FLength, int(t.FTokenType), t.FRegExMatch);
        }
        // Ends the test at the first difference, since one fault would otherwise be reported again
        // for many of the lengths that follow. The output names message, pattern and limit.
        ASSERT_EQ(got, expected) << m << " / " << p << " / " << limit;
      }
    }
  }
}

}  // namespace
