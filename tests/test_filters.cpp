// The category toggles and the expression typed into the list as the window shows them: the
// buttons, the rebuilt list and its selection, status panel 1, and a match that fails part-way
// through the rows. What the rows are under each expression and key is test_logrows'.
#include <gtest/gtest.h>

#include <algorithm>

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
  // Capture, clear, a picture a category, then the opt-ins: the two toggles and Fold Repeats.
  ASSERT_EQ(Form()->Images().size(), size_t(2 + iNotificationCount + 3));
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
  EXPECT_EQ(Form()->Rows().Expression().Text(), QString());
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
  EXPECT_EQ(Form()->Rows().Visible().RowCount(), 0);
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
    ASSERT_EQ(Form()->Rows().Visible().VisibleCount(), int(expected.size())) << c.rows;
    for (size_t v = 0; v < expected.size(); ++v)
      ASSERT_EQ(Form()->Rows().Visible().RowOf(TVisibleRow(int(v))).Value(), expected[v]);
    EXPECT_TRUE(Form()->Rows().Expression().IsFiltering());
    Type(L1("\x1b"));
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
    // Each row's message its own (a number after the part that makes the match slow): a message
    // that many rows share is matched once.
    for (int i = 0; i < rows; ++i) Add(kivWizard, c.message + QString::number(i));
    QApplication::processEvents();
    const QString pattern = L1(c.pattern);
    Type(pattern.chopped(1));
    std::vector<int> before;
    for (int v = 0; v < Form()->Rows().Visible().VisibleCount(); ++v)
      before.push_back(Form()->Rows().Visible().RowOf(TVisibleRow(v)).Value());
    Type(pattern.right(1));
    ASSERT_EQ(Panel(1), QString::fromLatin1("(%1) match limit exceeded").arg(pattern)) << c.name;
    // No row matches, so the rows done are hidden: what stays visible is the end of what was.
    std::vector<int> after;
    for (int v = 0; v < Form()->Rows().Visible().VisibleCount(); ++v)
      after.push_back(Form()->Rows().Visible().RowOf(TVisibleRow(v)).Value());
    ASSERT_LE(after.size(), before.size()) << c.name;
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.end() - ptrdiff_t(after.size()))) << c.name;
    // The window answers: the next key takes the last character off, and Escape ends filtering.
    ASSERT_TRUE(Press(QChar(0x0008)));
    EXPECT_EQ(Form()->Rows().Expression().Text(), pattern.chopped(1));
    EXPECT_NE(Panel(1), QString::fromLatin1("(%1) match limit exceeded").arg(pattern)) << c.name;
    ASSERT_TRUE(Press(QChar(0x001B)));
    EXPECT_EQ(Panel(1), L1("No filtering in effect")) << c.name;
    EXPECT_EQ(Form()->Rows().Visible().VisibleCount(), rows) << c.name;
  }
}

}  // namespace
