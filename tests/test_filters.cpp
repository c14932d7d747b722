// The category toggles and the expression typed into the list as the window shows them: the
// buttons, the rebuilt list and its selection, status panel 1, and a match that fails part-way
// through the rows. What the rows are under each expression and key is test_logrows'.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QApplication>

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolButton>

#include "TestSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelRegExFilter.h"

namespace {

QString L1(const char* s) { return QString::fromUtf8(s); }

// The soak sizes: small in CI, the full size one variable away (TREL_SOAK_FULL=1).
int Size(int iSmall, int iFull) { return qEnvironmentVariableIntValue("TREL_SOAK_FULL") ? iFull : iSmall; }

// 40 letters a and a "!": "x|(a+)+$" exceeds the match limit on it.
QString Evil() { return QString(40, QChar(u'a')) + QChar(u'!'); }
const char* const strEvilPattern = "x|(a+)+$";

class Filters : public TLogWindowTest {
 protected:
  static QString Panel(int i) {
    return Form()->findChild<QLabel*>(QString::fromLatin1("stbStatusBarPanel%1").arg(i))->text();
  }
  static QStringList Visible() {
    QStringList out;
    QApplication::processEvents();  // the list learns of new rows once per turn of the event loop
    auto* m = Form()->LogView()->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, 1)).toString();
    return out;
  }
  // Presses each character, or a named control key, and says whether the handler took it.
  static bool Press(QChar k) {
    Form()->LogView()->LogViewKeyPress(k);
    return k.isNull();
  }
  static void Type(const QString& s) {
    for (QChar c : s) Press(c);
  }
  static QAction* Action(int c) { return Form()->findChild<QAction*>(QString::fromLatin1("actFilter%1").arg(c)); }
  static int CurrentRow() { return Form()->LogView()->selectionModel()->currentIndex().row(); }
  static int SelectedRow() {
    const auto rows = Form()->LogView()->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
  }
};

TEST_F(Filters, ButtonsShowEachCategory) {
  // Capture, clear, a picture a category, then the two opt-ins.
  ASSERT_EQ(Form()->Images().size(), size_t(2 + iNotificationCount + 2));
  for (int c = 0; c < iNotificationCount; ++c) {
    QAction* a = Action(c);
    ASSERT_NE(a, nullptr) << c;
    const QString name = QString::fromLatin1(strNotificationLabel[c]);
    EXPECT_EQ(a->text(), name);
    // The hint: the display name and the count of the category's records.
    EXPECT_TRUE(a->toolTip().startsWith(name + QString::fromLatin1(": "))) << a->toolTip().toStdString();
    EXPECT_EQ(a->data().toInt(), c);
    EXPECT_TRUE(a->isChecked()) << c;
    auto* b = Form()->findChild<QToolButton*>(QString::fromLatin1("tbtnFilter%1").arg(c));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->defaultAction(), a);
    EXPECT_TRUE(b->isChecked());
  }
  Action(kivIDENotifier)->trigger();
  EXPECT_FALSE(Action(kivIDENotifier)->isChecked());
  EXPECT_FALSE(Form()->Rows().MessageFilter().Contains(kivIDENotifier));
  EXPECT_TRUE(Action(kivWizard)->isChecked());
}

TEST_F(Filters, ToggleRebuildsAndClearsTheExpression) {
  Add(kivWizard, "w1");
  Add(kivIDENotifier, "i1");
  Add(kivWizard, "w2");
  Add(kivIDENotifier, "i2");
  Action(kivIDENotifier)->trigger();
  EXPECT_EQ(Visible(), QStringList({L1("w1"), L1("w2")}));
  EXPECT_EQ(Form()->Rows().MessageList().Count(), 4);
  Type(L1("2"));
  EXPECT_EQ(Visible(), QStringList({L1("w2")}));
  Action(kivIDENotifier)->trigger();
  EXPECT_EQ(Form()->Rows().RegExFilter(), QString());
  EXPECT_EQ(Panel(1), L1("No filtering in effect"));
  EXPECT_EQ(Visible(), QStringList({L1("w1"), L1("i1"), L1("w2"), L1("i2")}));
  EXPECT_EQ(CurrentRow(), 3);
  EXPECT_EQ(SelectedRow(), 3);
}

TEST_F(Filters, HidingEveryCategoryEmptiesTheList) {
  Add(kivWizard, "w1");
  Add(kivDebuggerNotifier, "d1");
  const QString panel0 = Panel(0);
  for (int c = 0; c < iNotificationCount; ++c) Action(c)->trigger();
  EXPECT_EQ(Form()->Rows().RowCount(), 0);
  EXPECT_EQ(Visible(), QStringList());
  EXPECT_EQ(Panel(0), panel0);
  Action(kivDebuggerNotifier)->trigger();
  EXPECT_EQ(Visible(), QStringList({L1("d1")}));
  EXPECT_EQ(SelectedRow(), 0);
}

// A match that fails part-way: rows before the first failing row (in row order) take their new
// visibility, it and the rest keep the one they had; once with few rows (one thread) and once
// with enough rows to be split across threads.
TEST_F(Filters, MatchErrorPartWayKeepsRowsDone) {
  struct {
    int rows;
    std::vector<int> evil;
  } cases[] = {{100, {60, 61, 90}}, {120000, {70001, 30000, 100000}}};
  for (const auto& c : cases) {
    Form()->actClearExecute(nullptr);
    std::vector<QString> msgs;
    for (int i = 0; i < c.rows; ++i)
      msgs.push_back(i % 2 ? QString::fromLatin1("y %1").arg(i) : QString::fromLatin1("x %1").arg(i));
    for (int e : c.evil) msgs[size_t(e)] = Evil();
    for (const QString& m : msgs) TfrmDockableIDENotifications::AddNotification(kivWizard, m);
    const int firstEvil = *std::min_element(c.evil.begin(), c.evil.end());
    Type(L1(strEvilPattern));
    ASSERT_EQ(Panel(1), L1("(x|(a+)+$) match limit exceeded")) << c.rows;
    // The state before the last key was "x|(a+)+": x rows and every evil row.
    std::vector<int> expected;
    for (int i = 0; i < c.rows; ++i) {
      const bool x = msgs[size_t(i)].startsWith(QLatin1Char('x'));
      const bool evil = msgs[size_t(i)] == Evil();
      if (i < firstEvil ? x : (x || evil)) expected.push_back(i);
    }
    ASSERT_EQ(Form()->Rows().VisibleRowCount(), int(expected.size())) << c.rows;
    for (size_t v = 0; v < expected.size(); ++v) ASSERT_EQ(Form()->Rows().RowOfVisible(int(v)), expected[v]);
    EXPECT_TRUE(Form()->Rows().IsFiltering());
    Type(L1("\x1b"));
  }
}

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

// Pathological expressions over many rows: each key press ends with the match-limit error in
// panel 1, the rows already done keep their new visibility (the rest, a run at the end, keep
// theirs), and the next key press is answered. Rows that fail at once, and rows each just below
// the limit, so that the pass as a whole must be cut short.
TEST_F(Filters, PathologicalExpressionEndsAndTheWindowAnswers) {
  struct {
    const char* name;
    const char* pattern;
    QString message;
  } cases[] = {
      {"nested, fails at once", "(a+)+$", QString(40, u'a') + QChar(u'!')},
      {"nested, each row just below the limit", "(a+)+$", QString(17, u'a') + QChar(u'b')},
      {"repeated group, long message", "(.*a){20}", QString(30, u'a') + QString(3000, u'x')},
      {"repeated group, each row below the limit", "(.*a){20}", QString(12, u'a') + QString(1000, u'x')},
  };
  const int rows = Size(20000, 1000000);
  for (const auto& c : cases) {
    Form()->actClearExecute(nullptr);
    Add(kivWizard, c.message, rows);
    QApplication::processEvents();
    const QString pattern = L1(c.pattern);
    Type(pattern.chopped(1));
    std::vector<int> before;
    for (int v = 0; v < Form()->Rows().VisibleRowCount(); ++v) before.push_back(Form()->Rows().RowOfVisible(v));
    Type(pattern.right(1));
    ASSERT_EQ(Panel(1), QString::fromLatin1("(%1) match limit exceeded").arg(pattern)) << c.name;
    // No row matches, so the rows done are hidden: what stays visible is the end of what was.
    std::vector<int> after;
    for (int v = 0; v < Form()->Rows().VisibleRowCount(); ++v) after.push_back(Form()->Rows().RowOfVisible(v));
    ASSERT_LE(after.size(), before.size()) << c.name;
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.end() - ptrdiff_t(after.size()))) << c.name;
    // The window answers: the next key takes the last character off, and Escape ends filtering.
    ASSERT_TRUE(Press(QChar(0x0008)));
    EXPECT_EQ(Form()->Rows().RegExFilter(), pattern.chopped(1));
    EXPECT_NE(Panel(1), QString::fromLatin1("(%1) match limit exceeded").arg(pattern)) << c.name;
    ASSERT_TRUE(Press(QChar(0x001B)));
    EXPECT_EQ(Panel(1), L1("No filtering in effect")) << c.name;
    EXPECT_EQ(Form()->Rows().VisibleRowCount(), rows) << c.name;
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
          engine.FRegEx, int64_t(rows->size()), [&](int64_t i) { return store.Message((*rows)[size_t(i)]); }, 1);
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
