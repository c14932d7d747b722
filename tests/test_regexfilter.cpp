// The filter's passes without a window: the threaded pass over rows, the match limit and the
// deadline, the literals a pattern requires and their search ignoring case, and the pass over the
// store. What the window shows of them is test_filters'.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "TrelMsgNotificationList.h"
#include "TrelRegExFilter.h"

namespace {

QString L1(const char* s) { return QString::fromUtf8(s); }

// 40 letters a and a "!": "x|(a+)+$" exceeds the match limit on it.
QString Evil() { return QString(40, QChar(u'a')) + QChar(u'!'); }
const char* const strEvilPattern = "x|(a+)+$";

// The threaded pass gives exactly what one pass in row order gives, whatever the thread count.
TEST(MatchRows, SameAsOnePassInRowOrder) {
  TTrelRegEx re(L1(strEvilPattern));
  struct {
    int rows;
    std::vector<int> evil;
  } cases[] = {
      {0, {}}, {50000, {}}, {50000, {0}}, {50000, {49999}}, {200000, {8191, 8192, 150000}}, {200000, {199999, 5}}};
  for (const auto& c : cases) {
    std::vector<QString> msgs;
    for (int i = 0; i < c.rows; ++i)
      msgs.push_back(i % 3 ? QString::fromLatin1("x%1").arg(i) : QString::fromLatin1("y%1").arg(i));
    for (int e : c.evil) msgs[size_t(e)] = Evil();
    const int firstEvil = c.evil.empty() ? -1 : *std::min_element(c.evil.begin(), c.evil.end());
    std::vector<int32_t> expected;
    for (int i = 0; i < (firstEvil < 0 ? c.rows : firstEvil); ++i)
      if (i % 3) expected.push_back(i);
    for (unsigned threads : {1u, 2u, 7u, 0u}) {
      const TRegExFilterResult r = MatchRows(
          re, c.rows, [&](int64_t i) { return QStringView(msgs[size_t(i)]); }, threads);
      EXPECT_EQ(r.FFailedRow, firstEvil) << c.rows << " threads " << threads;
      EXPECT_EQ(r.FMatched, expected) << c.rows << " threads " << threads;
      EXPECT_EQ(r.FError.isEmpty(), firstEvil < 0);
    }
  }
}

// The match limit holds for each row on its own: rows that each need a good part of it all
// match, while one row past it fails.
TEST(MatchRows, MatchLimitHoldsPerRow) {
  TTrelRegEx re(L1("(a+)+$"));
  const std::vector<QString> below(64, QString(15, u'a') + QChar(u'b'));
  const TRegExFilterResult r = MatchRows(
      re, int64_t(below.size()), [&](int64_t i) { return QStringView(below[size_t(i)]); }, 1);
  EXPECT_EQ(r.FFailedRow, -1) << r.FError.toStdString();
  EXPECT_TRUE(r.FMatched.empty());
  EXPECT_THROW(re.IsMatch(Evil()), ERegularExpressionError);
  // The limit shrinks with the subject's length, but a plain expression matches any length.
  TTrelRegEx plain(L1("x$"));
  EXPECT_TRUE(plain.IsMatch(QString(5000000, u'x')));
  EXPECT_THROW(TTrelRegEx(L1("(.*a){20}")).IsMatch(QString(30, u'a') + QString(100000, u'x')), ERegularExpressionError);
}

// Past its deadline the pass stops: the first row not done fails with the match-limit error, and
// the rows before it keep their result; whatever the thread count.
TEST(MatchRows, PastTheDeadlineTheRowNotDoneFails) {
  TTrelRegEx re(L1("x"));
  for (int rows : {100, 50000}) {
    std::vector<QString> msgs(size_t(rows), L1("x"));
    for (unsigned threads : {1u, 2u, 0u}) {
      const auto message = [&](int64_t i) { return QStringView(msgs[size_t(i)]); };
      const TRegExFilterResult past = MatchRows(re, rows, message, threads, std::chrono::steady_clock::now());
      EXPECT_EQ(past.FFailedRow, 0) << rows << " threads " << threads;
      EXPECT_TRUE(past.FMatched.empty());
      EXPECT_EQ(past.FError, TTrelRegEx::MatchLimitError());
      EXPECT_EQ(past.FError, L1("match limit exceeded"));
      const TRegExFilterResult ahead =
          MatchRows(re, rows, message, threads, std::chrono::steady_clock::now() + std::chrono::hours(1));
      EXPECT_EQ(ahead.FFailedRow, -1);
      EXPECT_EQ(ahead.FMatched.size(), size_t(rows));
    }
  }
}

// What the pass may take from the pattern text alone: a literal that every match holds, one for
// each alternative, or nothing where the syntax is beyond a plain reading.
TEST(RequiredLiterals, FromThePatternText) {
  struct {
    const char* pattern;
    std::vector<const char*> literals;
    bool literalsOnly;
  } cases[] = {
      {"AfterSave", {"aftersave"}, true},
      {"BeforeCompile|FileClosing|Breakpoint", {"beforecompile", "fileclosing", "breakpoint"}, true},
      {"Unit1\\.pas", {"unit1.pas"}, true},
      {"a b", {"a b"}, true},
      {"Notifier.*Save", {"notifier"}, false},  // the longest piece
      {"colou?r", {"colo"}, false},
      {"ab*cdef", {"cdef"}, false},
      {"ab+c", {"ab"}, false},
      {"x(yz)+w", {"x"}, false},
      {"(Before|After)Save", {"save"}, false},
      {"[abc]Save\\d", {"save"}, false},
      {"[])(]xy", {"xy"}, false},
      {"^Open$", {"open"}, false},
      {"\\bword\\b", {"word"}, false},
      {"(?i)abc", {"abc"}, false},
      {"(?:ab)cd", {"cd"}, false},
      {"caf\u00e9s", {"caf"}, false},  // é has partners of its own
      // No claim:
      {"(a+)+$", {}, false},
      {"(.*a){20}", {}, false},
      {"abc|", {}, false},
      {"abc|.*", {}, false},
      {"a{2}bc", {}, false},
      {"\\x41bc", {}, false},
      {"(?x)a b", {}, false},
      {"(*LIMIT_MATCH=1)abc", {}, false},
      {"\\Qa.b\\E", {}, false},
      {"ab\\1", {}, false},
  };
  for (const auto& c : cases) {
    const TRequiredLiterals r = RequiredLiterals(L1(c.pattern));
    std::vector<std::u16string> expected;
    for (const char* l : c.literals) expected.push_back(L1(l).toStdU16String());
    EXPECT_EQ(r.FLiterals, expected) << c.pattern;
    EXPECT_EQ(r.FLiteralsOnly, c.literalsOnly) << c.pattern;
  }
}

// Found ignoring case as the expressions ignore it, at any place of a text of any length.
TEST(FindFolded, IgnoresCaseAsTheExpressionsDo) {
  const QString kelvin(QChar(0x212A)), longS(QChar(0x017F));
  struct {
    QString text;
    const char* literal;
    qsizetype at;
  } cases[] = {
      {L1("IOTAModuleNotifier.AfterSave"), "aftersave", 19},
      {L1("AFTERSAVE"), "aftersave", 0},
      {L1("AfterSav"), "aftersave", -1},
      {L1("x") + kelvin + L1("eyword"), "keyword", 1},
      {L1("Unit") + longS + L1(".pas"), "units.pas", 0},
      {L1("Z") + QString(37, u'q') + L1("BreakPoint"), "breakpoint", 38},
      {L1("breakpoin"), "breakpoint", -1},
      {QString(100, u'a') + L1("zqxjvw"), "zqxjvw", 100},
      {QString(100, u'a') + L1("zqxjv"), "zqxjvw", -1},
      {L1("a|b"), "|", 1},
      {QString(20, u'x') + QChar(0x0161) + L1("ave"), "save", -1},  // š is not s
  };
  for (const auto& c : cases) {
    const TFoldedLiteral l(L1(c.literal).toStdU16String());
    EXPECT_EQ(FindFolded(c.text, l), c.at) << c.text.toStdString() << " / " << c.literal;
  }
  // Every start place and every length around the scan's block widths.
  const TFoldedLiteral l(u"notifier");
  for (int n = 0; n < 80; ++n)
    for (int at = 0; at + 8 <= n; ++at) {
      QString t(n, u'o');
      t.replace(at, 8, L1("NoTiFiEr"));
      ASSERT_EQ(FindFolded(t, l), at) << n << " " << at;
      ASSERT_EQ(FindFolded(t, l, at + 1), -1) << n << " " << at;
    }
}

// The pass over the store finds exactly the rows that the expression matches row by row:
// random messages with the literals in any case, split across other messages, in messages
// longer than the store's chunks or across their ends, and rows that leave records out.
TEST(MatchStoreRows, SameAsTheExpressionRowByRow) {
  std::mt19937 rng(7);
  const char* pieces[] = {"IOTAModuleNotifier",
                          "AfterSave",
                          "aftersave",
                          "AFTER",
                          "Save",
                          "Breakpoint",
                          "BREAKPOINT",
                          "File",
                          "Closing",
                          " = ",
                          ", ",
                          "Unit1.pas",
                          ".",
                          "(",
                          ")",
                          "k",
                          "s",
                          "ss",
                          "\u212Aey",
                          "\u017Fave",
                          "caf\u00e9",
                          "\U0001F600",
                          "zqxjvw",
                          "x",
                          "\u0161ave",
                          "a b",
                          "abcd",
                          "ef"};
  TMsgNotificationList store;
  auto randomMessage = [&](int n) {
    QString m;
    for (int i = 0; i < n; ++i) m += QString::fromUtf8(pieces[rng() % std::size(pieces)]);
    return m;
  };
  for (int i = 0; i < 40000; ++i) store.Add(45000.0, randomMessage(int(rng() % 12)), TTrelIDENotification(rng() % 12));
  // Messages longer than the literals-only limit, and one longer than a chunk.
  store.Add(45000.0, QString(5000, u'y') + L1("aftersave"), kivWizard);
  store.Add(45000.0, QString(1200000, u'y') + L1("AfterSave"), kivWizard);
  for (int i = 0; i < 100; ++i) store.Add(45000.0, randomMessage(int(rng() % 12)), kivWizard);
  std::vector<int32_t> all, some;
  for (int32_t i = 0; i < int32_t(store.Count()); ++i) {
    all.push_back(i);
    if (rng() % 3) some.push_back(i);
  }
  const char* patterns[] = {"AfterSave",
                            "BeforeCompile|FileClosing|Breakpoint",
                            "zqxjvw",
                            "key",
                            "save",
                            "units",
                            "ss",
                            "a b",
                            "Notifier.*Save",
                            "(After|Before)Save",
                            "caf\u00e9",
                            "After\\w+",
                            "ave$",
                            "^IOTA",
                            "\\.pas\\)",
                            "k|s",
                            "abcdef|cd",
                            "bcdefx|d|abcdefab"};
  for (const char* pattern : patterns) {
    const TRegExFilterEngine engine{L1(pattern)};
    for (const auto* rows : {&all, &some}) {
      const auto byRow = MatchRows(
          engine.FRegEx, int64_t(rows->size()),
          [&](int64_t i) { return store.Message(TRecordIndex((*rows)[size_t(i)])); }, 1);
      ASSERT_EQ(byRow.FFailedRow, -1) << pattern;
      for (unsigned threads : {1u, 2u, 0u}) {
        const auto r = MatchStoreRows(engine, store, *rows, threads);
        EXPECT_EQ(r.FFailedRow, -1) << pattern;
        EXPECT_EQ(r.FMatched, byRow.FMatched) << pattern << " threads " << threads;
      }
    }
    // Past its deadline the pass stops at the first row, as the pass row by row does.
    const auto past = MatchStoreRows(engine, store, all, 2, std::chrono::steady_clock::now());
    EXPECT_EQ(past.FFailedRow, 0) << pattern;
    EXPECT_EQ(past.FError, TTrelRegEx::MatchLimitError());
  }
}

// A pattern made only of literals is decided by the literals up to a length; the expression
// itself would never have failed there.
TEST(MatchRows, LiteralsNeverExceedTheLimitWhereTheyDecide) {
  for (const char* pattern : {"aaaaaaaaaaaab", "aaaaaaab|aaaaac|ab"}) {
    const TTrelRegEx re(L1(pattern));
    EXPECT_NO_THROW(EXPECT_FALSE(re.IsMatch(QString(4096, u'a')))) << pattern;
  }
}

}  // namespace
