// The log's rows without a window: which records have a row under a category set, which rows an
// expression leaves visible, lines recorded while an expression is active, the status texts of
// both panels, the rows the view has not yet been told of, the status refresh, and Clear; and the
// store's texts across its chunks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <string>

#include "TestRows.h"
#include "TrelLogRows.h"
#include "TrelLogTexts.h"
#include "TrelMsgNotificationList.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The rows and the store take each kind of index only where it is meant.
template <class TIndex>
concept CReadsRecord = requires(const TMsgNotificationList& s, TIndex i) {
  TLogTexts::LogViewGetText(s, i, 0);
};
template <class TIndex>
concept CMapsVisible = requires(const TLogVisibleRows& r, TIndex i) {
  r.MatchedOf(i);
};
template <class TIndex>
concept CReadsStore = requires(const TMsgNotificationList& s, TIndex i) {
  s.Message(i);
};
static_assert(CReadsRecord<TRecordIndex> && !CReadsRecord<TRowIndex> && !CReadsRecord<TVisibleRow> &&
              !CReadsRecord<int>);
static_assert(CMapsVisible<TVisibleRow> && !CMapsVisible<TRowIndex> && !CMapsVisible<TRecordIndex>);
static_assert(CReadsStore<TRecordIndex> && !CReadsStore<TRowIndex> && !CReadsStore<TVisibleRow> && !CReadsStore<int>);

// What the views would be told, in order.
struct TRecorder : TLogRows::IListener {
  void BeginRowsChange() override { FEvents += "begin "; }
  void EndRowsChange() override { FEvents += "end "; }
  void RowAppended() override { FEvents += "append "; }
  void FilterTextChanged() override { FEvents += "text "; }
  void BeginRowsTold(TVisibleRow First, TVisibleRow Last) override {
    FEvents += "tell " + std::to_string(First.Value()) + "-" + std::to_string(Last.Value()) + " ";
  }
  void EndRowsTold() override { FEvents += "told "; }
  void RowsRefreshed() override { FEvents += "refresh "; }
  std::string Take() { return std::exchange(FEvents, std::string()); }
  std::string FEvents;
};

class LogRows : public ::testing::Test {
 protected:
  LogRows() { FRows.AddListener(&FSeen); }
  ~LogRows() override { FRows.RemoveListener(&FSeen); }
  void Add(TTrelIDENotification c, const char* s) { FLog.AddNotification(c, U(s)); }
  void Type(const QString& s) {
    for (QChar k : s) FRows.KeyPress(k);
  }
  // The messages of the visible rows, joined by "|".
  QString Visible() const {
    QStringList out;
    for (int v = 0; v < FRows.Visible().VisibleCount(); ++v)
      out << FRows.MessageList().Message(FRows.Visible().RecordOf(TVisibleRow(v))).toString();
    return out.join(QLatin1Char('|'));
  }
  std::vector<int32_t> Records() const {
    std::vector<int32_t> out;
    for (int r = 0; r < FRows.Visible().RowCount(); ++r) out.push_back(FRows.Visible().RecordOf(TRowIndex(r)).Value());
    return out;
  }
  TFakeTick FTick;
  TRestore<double (*)()> FNow{TLiveLog::NowFunction, [] { return 44000.5; }};
  TRecorder FSeen;
  TLiveLog FLog;
  TLogRows& FRows = FLog.Rows();
};

TEST_F(LogRows, RowsUnderCategorySets) {
  // Records 0..5 in these categories; 6 and 7 carry numbers no category has (from a log file).
  const TTrelIDENotification cats[] = {kivWizard,
                                       kivIDENotifier,
                                       kivWizard,
                                       kivDebuggerNotifier,
                                       kivProjectNotifier,
                                       kivIDENotifier,
                                       TTrelIDENotification(12),
                                       TTrelIDENotification(255)};
  for (TTrelIDENotification c : cats) FRows.MessageList().Add(1.0, U("m"), c);
  struct {
    const char* name;
    std::vector<TTrelIDENotification> hidden;
    std::vector<int32_t> records;
  } cases[] = {
      {"all shown", {}, {0, 1, 2, 3, 4, 5}},
      {"one hidden", {kivWizard}, {1, 3, 4, 5}},
      {"two hidden", {kivIDENotifier, kivProjectNotifier}, {0, 2, 3}},
      {"first and last category", {kivWizard, kivProjectNotifier}, {1, 3, 5}},
      {"every category hidden",
       {kivWizard, kivMenuWizard, kivIDENotifier, kivVersionControlNotifier, kivCompileNotifier, kivMessageNotifier,
        kivIDEInsightNotifier, kivProjectFileStorageNotifier, kivEditorNotifier, kivDebuggerNotifier, kivModuleNotifier,
        kivProjectNotifier},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTrelIDENotifications set = TTrelIDENotifications::All();
    for (TTrelIDENotification h : c.hidden) set.Exclude(h);
    FRows.SetMessageFilter(set);
    FSeen.Take();
    const TRowIndex last = FRows.RebuildRows();
    EXPECT_EQ(Records(), c.records);
    EXPECT_EQ(last.Value(), int(c.records.size()) - 1);
    EXPECT_EQ(FRows.Visible().VisibleCount(), int(c.records.size()));
    EXPECT_EQ(FSeen.Take(), "text begin end ");  // the expression cleared, then one change of the rows
    EXPECT_EQ(FRows.Expression().StatusText(), U("No filtering in effect"));
    // Every row of the rebuilt list is told to the view at once; a rebuild with rows arms the refresh.
    EXPECT_FALSE(FRows.HasPendingRows());
    EXPECT_EQ(FLog.RefreshPending(), !c.records.empty());
    FLog.RefreshDone();
  }
  // Toggling flips one category, whatever the others.
  FRows.SetMessageFilter(TTrelIDENotifications::All());
  FRows.ToggleCategory(kivDebuggerNotifier);
  EXPECT_FALSE(FRows.MessageFilter().Contains(kivDebuggerNotifier));
  FRows.ToggleCategory(kivDebuggerNotifier);
  EXPECT_TRUE(FRows.MessageFilter() == TTrelIDENotifications::All());
}

// Each step: keys typed (\b Backspace, \x1b Escape), then the panel 1 text (nullptr: the error
// text) and the visible rows.
TEST_F(LogRows, VisibilityUnderExpressions) {
  for (const char* m : {"Error 1", "warning", "ERROR 2", "a\nb", "€ 3"}) Add(kivWizard, m);
  struct {
    const char* keys;
    const char* panel;
    const char* visible;
  } steps[] = {
      {"e", "Filtering for \"e\" (2 messages)...", "Error 1|ERROR 2"},  // ignoring case
      {"rr", "Filtering for \"err\" (2 messages)...", "Error 1|ERROR 2"},
      {"\b", "Filtering for \"er\" (2 messages)...", "Error 1|ERROR 2"},
      {"\b\b", "No filtering in effect", "Error 1|warning|ERROR 2|a\nb|€ 3"},
      {"\b", "No filtering in effect", "Error 1|warning|ERROR 2|a\nb|€ 3"},  // Backspace on nothing
      {"warn", "Filtering for \"warn\" (1 messages)...", "warning"},
      {"\x1b", "No filtering in effect", "Error 1|warning|ERROR 2|a\nb|€ 3"},
      {"zzz", "Filtering for \"zzz\" (0 messages)...", ""},
      {"\x1b"
       "a.b",
       "Filtering for \"a.b\" (1 messages)...", "a\nb"},  // a dot matches a line break
      {"\x1b"
       "€",
       "Filtering for \"€\" (1 messages)...", "€ 3"},
      {"\x1b"
       "2|1",
       "Filtering for \"2|1\" (2 messages)...", "Error 1|ERROR 2"},
      {"(", nullptr, "Error 1|ERROR 2"},  // does not compile: the rows keep what they had
      {"\x1b"
       "(",
       nullptr, "Error 1|warning|ERROR 2|a\nb|€ 3"},
      {")", "Filtering for \"()\" (5 messages)...", "Error 1|warning|ERROR 2|a\nb|€ 3"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.keys);
    Type(U(s.keys));
    if (s.panel) {
      EXPECT_EQ(FRows.Expression().StatusText(), U(s.panel));
      EXPECT_EQ(FRows.Expression().IsFiltering(), !FRows.Expression().Text().isEmpty());
      EXPECT_EQ(FRows.Expression().Engine() != nullptr, FRows.Expression().IsFiltering());
    } else {
      const QString text = FRows.Expression().StatusText();
      EXPECT_TRUE(text.startsWith(QLatin1Char('(') + FRows.Expression().Text() + U(") "))) << text.toStdString();
      EXPECT_GT(text.size(), FRows.Expression().Text().size() + 3) << "the engine's message follows";
      EXPECT_FALSE(FRows.Expression().IsFiltering());
      EXPECT_EQ(FRows.Expression().Engine(), nullptr);
    }
    EXPECT_EQ(Visible(), U(s.visible));
    EXPECT_EQ(FRows.Visible().RowCount(), 5) << "rows are hidden, never removed";
    for (int r = 0; r < FRows.Visible().RowCount(); ++r) {
      const bool shown =
          Visible().split(QLatin1Char('|')).contains(FRows.MessageList().Message(TRecordIndex(r)).toString());
      EXPECT_EQ(FRows.Visible().RowVisible(TRowIndex(r)), shown && !Visible().isEmpty()) << r;
    }
  }
}

// Keys the expression takes (Backspace, Escape, U+0020..U+20AC) are set to NUL; others reach the
// list unchanged and change nothing.
// Where the user's place goes once the rows change under it: the record's own row while it is
// visible, else the nearest visible row before it.
TEST_F(LogRows, PlaceOfARecordAfterTheRowsChange) {
  // Records 0..5: wizard, IDE, wizard, IDE, wizard ("b" from record 3 on).
  const TTrelIDENotification cats[] = {kivWizard, kivIDENotifier, kivWizard, kivIDENotifier, kivWizard, kivIDENotifier};
  for (int i = 0; i < 6; ++i) FRows.MessageList().Add(1.0, U(i < 3 ? "a" : "b"), cats[i]);
  struct {
    const char* name;
    bool hideIde;
    const char* expression;
    std::vector<int> places;  // for records 0..5
  } cases[] = {
      {"all visible", false, "", {0, 1, 2, 3, 4, 5}},
      {"a category hidden", true, "", {0, 0, 1, 1, 2, 2}},
      {"an expression", false, "b", {-1, -1, -1, 0, 1, 2}},
      {"both", true, "a", {0, 0, 1, 1, 1, 1}},
      {"nothing visible", false, "zzz", {-1, -1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTrelIDENotifications shown = TTrelIDENotifications::All();
    if (c.hideIde) shown.Exclude(kivIDENotifier);
    FRows.SetMessageFilter(shown);
    FRows.RebuildRows();
    FRows.SetRegExFilter(U(c.expression));
    FRows.FilterMessages();
    for (int32_t r = 0; r < 6; ++r)
      EXPECT_EQ(FRows.Visible().VisibleAtOrBefore(TRecordIndex(r)).Value(), c.places[size_t(r)]) << "record " << r;
  }
}

TEST_F(LogRows, KeysTakenAndLeftAlone) {
  struct {
    char16_t key;
    bool taken;
  } cases[] = {
      {0x0008, true},  {0x001B, true},  {0x0020, true},  {u'a', true},    {0x007F, true},
      {0x20AC, true},  {0x0009, false}, {0x000D, false}, {0x000A, false}, {0x001F, false},
      {0x20AD, false}, {0xD83D, false}, {0xFFFF, false},
  };
  for (const auto& c : cases) {
    const QString before = FRows.Expression().Text();
    const std::string seen = FSeen.Take();
    QChar k(c.key);
    FRows.KeyPress(k);
    EXPECT_EQ(k.isNull(), c.taken) << std::hex << int(c.key);
    if (c.key >= 0x20 && c.taken) {
      EXPECT_EQ(FRows.Expression().Text(), before + QChar(c.key));
    }
    if (!c.taken) {
      EXPECT_EQ(FRows.Expression().Text(), before);
      EXPECT_EQ(FSeen.Take(), "") << "no pass for a key left alone";
    }
  }
}

// A line recorded while an expression is active clears it first: every row is visible again and
// the new row with them. With capture off the line is dropped and the expression stays.
TEST_F(LogRows, LinesRecordedWhileFiltered) {
  Add(kivWizard, "alpha");
  Add(kivWizard, "beta");
  Add(kivIDENotifier, "gamma");
  Type(U("alp"));
  ASSERT_EQ(Visible(), U("alpha"));
  FLog.SetCapture(false);
  EXPECT_FALSE(FLog.AddNotification(kivWizard, U("dropped")));
  EXPECT_EQ(FRows.Expression().Text(), U("alp"));
  EXPECT_EQ(Visible(), U("alpha"));
  EXPECT_EQ(FRows.MessageList().Count(), 3);
  FLog.SetCapture(true);
  FSeen.Take();
  EXPECT_TRUE(FLog.AddNotification(kivWizard, U("delta")));
  EXPECT_EQ(FSeen.Take(), "begin end text append ");
  EXPECT_EQ(FRows.Expression().Text(), QString());
  EXPECT_EQ(FRows.Expression().StatusText(), U("No filtering in effect"));
  EXPECT_EQ(Visible(), U("alpha|beta|gamma|delta"));
  // A hidden category's line is stored without a row, also while filtered; the expression still
  // goes.
  FRows.ToggleCategory(kivIDENotifier);
  FRows.RebuildRows();
  Type(U("a"));
  ASSERT_TRUE(FRows.Expression().IsFiltering());
  FSeen.Take();
  Add(kivIDENotifier, "epsilon");
  EXPECT_EQ(FSeen.Take(), "begin end text ");
  EXPECT_FALSE(FRows.Expression().IsFiltering());
  EXPECT_EQ(FRows.MessageList().Count(), 5);
  EXPECT_EQ(Visible(), U("alpha|beta|delta"));
  // An expression that did not compile also goes.
  Type(U("("));
  Add(kivWizard, "zeta");
  EXPECT_EQ(FRows.Expression().Text(), QString());
  EXPECT_EQ(Visible(), U("alpha|beta|delta|zeta"));
}

TEST_F(LogRows, CrLfBecomesBackslashN) {
  struct {
    const char* in;
    const char* stored;
  } cases[] = {
      {"a\r\nb", "a\\nb"},        {"a\nb", "a\nb"},        {"a\rb", "a\rb"},
      {"a\r\n\r\nb", "a\\n\\nb"}, {"\r\r\n\n", "\r\\n\n"}, {"", ""},
  };
  for (const auto& c : cases) Add(kivMessageNotifier, c.in);
  ASSERT_EQ(FRows.MessageList().Count(), qsizetype(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(FRows.MessageList().Message(TRecordIndex(i)), U(cases[i].stored)) << i;
    EXPECT_EQ(FRows.MessageList().DateTime(TRecordIndex(i)), 44000.5) << "stamped by the clock";
  }
  // Longer lines are copied and searched many units a step: a pair, a lone CR, a lone LF and a
  // CR CR LF at every place of lines up to 40 units, a pair across the steps included.
  FLog.Clear();
  std::vector<QString> expected;
  for (int n = 2; n <= 40; ++n)
    for (int at = 0; at + 2 <= n; ++at)
      for (const char* piece : {"\r\n", "\r", "\n", "\r\r\n"}) {
        QString line(n, u'x');
        line.replace(at, 1, U(piece));
        FLog.AddNotification(kivMessageNotifier, line);
        expected.push_back(QString(line).replace(U("\r\n"), U("\\n")));
      }
  ASSERT_EQ(FRows.MessageList().Count(), qsizetype(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(FRows.MessageList().Message(TRecordIndex(i)), expected[i]) << i;
}

// Panel 0 counts the rows (hidden by the expression or not) against every stored record; panel 1
// says what the last filter pass did.
TEST_F(LogRows, StatusTextsAtEachState) {
  EXPECT_EQ(FRows.CountsText(), U("Showing 0 of 0 Messages"));
  EXPECT_EQ(FRows.Expression().StatusText(), QString()) << "no pass yet";
  Add(kivWizard, "w1");
  Add(kivIDENotifier, "i1");
  EXPECT_EQ(FRows.CountsText(), U("Showing 2 of 2 Messages"));
  FRows.ToggleCategory(kivWizard);
  FRows.RebuildRows();
  Add(kivWizard, "w2");
  EXPECT_EQ(FRows.CountsText(), U("Showing 1 of 3 Messages"));
  EXPECT_EQ(FRows.Expression().StatusText(), U("No filtering in effect"));
  Add(kivIDENotifier, "i2");
  Type(U("i2"));
  EXPECT_EQ(FRows.Visible().VisibleCount(), 1);
  EXPECT_EQ(FRows.CountsText(), U("Showing 2 of 4 Messages"));
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"i2\" (1 messages)..."));
  for (int i = 0; i < 1500; ++i) Add(kivIDENotifier, "i");
  Type(
      U("\x1b"
        "i"));
  EXPECT_EQ(FRows.CountsText(), U("Showing 1,502 of 1,504 Messages"));
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"i\" (1,502 messages)..."));
  FLog.Clear();
  EXPECT_EQ(FRows.CountsText(), U("Showing 0 of 0 Messages"));
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"i\" (1,502 messages)...")) << "Clear writes no panel";
}

// Rows appended are pending until the view is told of them; a change of the rows as a whole tells
// it of every row. The status refresh is due 234 ms after the first row waiting for it (a frame
// before 250 ms, for the paint), however many follow.
TEST_F(LogRows, PendingRowsAndTheRefresh) {
  EXPECT_FALSE(FLog.RefreshDue());
  Add(kivWizard, "one");
  Add(kivWizard, "two");
  EXPECT_EQ(FSeen.Take(), "append append ");
  EXPECT_EQ(FRows.ToldRows(), 0);
  EXPECT_TRUE(FRows.HasPendingRows());
  FRows.AnnounceRows();
  EXPECT_EQ(FRows.ToldRows(), 2);
  EXPECT_FALSE(FRows.HasPendingRows());
  Add(kivWizard, "three");
  EXPECT_TRUE(FRows.HasPendingRows());
  Type(U("t"));  // a filter pass is a change of the rows as a whole
  EXPECT_FALSE(FRows.HasPendingRows());
  EXPECT_EQ(FRows.ToldRows(), 2);  // the visible rows: two and three
  // The refresh: due 234 ms after the first waiting row, a later row does not put it off.
  FTick.Advance(1000);
  FLog.RefreshDone();
  FTick.Advance(1000);
  Add(kivWizard, "four");
  FTick.Advance(200);
  Add(kivWizard, "five");
  FTick.Advance(33);
  EXPECT_FALSE(FLog.RefreshDue());
  FTick.Advance(1);
  EXPECT_TRUE(FLog.RefreshDue());
  FLog.RefreshDone();
  EXPECT_FALSE(FLog.RefreshDue());
  // A rebuild without rows arms nothing; a Clear leaves a pending refresh pending.
  FRows.SetMessageFilter(TTrelIDENotifications());
  EXPECT_EQ(FRows.RebuildRows().Value(), -1);
  FTick.Advance(1000);
  EXPECT_FALSE(FLog.RefreshDue());
  FRows.SetMessageFilter(TTrelIDENotifications::All());
  Add(kivWizard, "six");
  FLog.Clear();
  FTick.Advance(251);
  EXPECT_TRUE(FLog.RefreshDue());
  EXPECT_EQ(FRows.CountsText(), U("Showing 0 of 0 Messages"));
}

// Every listener hears every notice, in the order they were added, once however often it was
// added; the rows announce their pending rows and run the refresh on their own, so that a
// listener only reads them.
TEST_F(LogRows, EveryListenerHearsEachNoticeOnce) {
  TRecorder second;
  FRows.AddListener(&second);
  FRows.AddListener(&second);
  struct {
    const char* name;
    std::function<void()> step;
    const char* seen;
  } steps[] = {
      {"two rows", [&] { Add(kivWizard, "one"), Add(kivWizard, "two"); }, "append append "},
      {"the announce", [&] { FRows.AnnounceRows(); }, "tell 0-1 told "},
      {"nothing left to announce", [&] { FRows.AnnounceRows(); }, ""},
      {"the refresh not yet due", [&] { FTick.Advance(233), FLog.UpdateTimerEvent(); }, ""},
      {"a third row", [&] { Add(kivWizard, "three"); }, "append "},
      {"the refresh due: the pending row told first", [&] { FTick.Advance(1), FLog.UpdateTimerEvent(); },
       "tell 2-2 told refresh "},
      {"nothing waits for a refresh", [&] { FTick.Advance(1000), FLog.UpdateTimerEvent(); }, ""},
      {"a kept expression", [&] { FLog.SetKeepFilter(true), Type(U("t")); }, "begin end text "},
      {"a matching row and one that does not match", [&] { Add(kivWizard, "ten"), Add(kivWizard, "nine"); },
       "append append "},
      {"the refresh counts panel 1 again", [&] { FTick.Advance(250), FLog.UpdateTimerEvent(); },
       "tell 2-2 told text refresh "},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.step();
    EXPECT_EQ(FSeen.Take(), s.seen);
    EXPECT_EQ(second.Take(), s.seen);
  }
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"t\" (3 messages)..."));
  EXPECT_FALSE(FLog.RefreshPending());
  FRows.RemoveListener(&second);
  Add(kivWizard, "eleven");
  EXPECT_EQ(FSeen.Take(), "append ");
  EXPECT_EQ(second.Take(), "") << "removed";
}

// Nobody calls the rows to finish a change: on the event loop, rows appended are announced by
// themselves, and the refresh runs once it is due (the clock of the refresh is the test's, the
// timers are real; each wait is bounded).
TEST_F(LogRows, TheRowsAnnounceAndRefreshThemselves) {
  const auto spinUntil = [&](const std::string& seen) {
    QElapsedTimer waited;
    waited.start();
    while (FSeen.FEvents.find(seen) == std::string::npos && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
    return FSeen.Take();
  };
  Add(kivWizard, "one");
  Add(kivWizard, "two");
  EXPECT_EQ(spinUntil("told "), "append append tell 0-1 told ");
  FTick.Advance(250);
  EXPECT_EQ(spinUntil("refresh "), "refresh ");
  EXPECT_FALSE(FLog.RefreshPending());
  // The window going stops both timers: a row then waits.
  Add(kivWizard, "three");
  FLog.StopTimers();
  FTick.Advance(250);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(FSeen.Take(), "append ");
  EXPECT_TRUE(FRows.HasPendingRows());
}

// Clear empties the store and the rows in one change; capture, the categories and the expression
// stay as they were.
TEST_F(LogRows, ClearEmptiesStoreAndRowsOnly) {
  Add(kivWizard, "w1");
  Add(kivIDENotifier, "i1");
  FRows.ToggleCategory(kivIDENotifier);
  Type(U("("));  // an expression in error
  const QString text = FRows.Expression().StatusText();
  FSeen.Take();
  FLog.Clear();
  EXPECT_EQ(FSeen.Take(), "begin end ");
  EXPECT_EQ(FRows.MessageList().Count(), 0);
  EXPECT_EQ(FRows.Visible().RowCount(), 0);
  EXPECT_EQ(FRows.Visible().VisibleCount(), 0);
  EXPECT_EQ(FRows.ToldRows(), 0);
  EXPECT_TRUE(FLog.Capture());
  EXPECT_FALSE(FRows.MessageFilter().Contains(kivIDENotifier));
  EXPECT_EQ(FRows.Expression().Text(), U("("));
  EXPECT_EQ(FRows.Expression().StatusText(), text);
  // Recording goes on from index 0.
  Add(kivWizard, "again");
  EXPECT_EQ(Records(), std::vector<int32_t>{0});
  EXPECT_EQ(Visible(), U("again"));
}

// Undo Clear: the records of the last Clear come back before those that came since, with their
// bookmarks, under the categories and the expression in force; a Clear of an empty store keeps
// what the last one removed, an undo is done once.
TEST_F(LogRows, UndoClearBringsBackTheLastClear) {
  EXPECT_FALSE(FLog.UndoClear());
  Add(kivWizard, "a1");
  Add(kivIDENotifier, "b1");
  Add(kivWizard, "a2");
  FRows.Bookmarks().Toggle({TRecordIndex(2)});
  FLog.Clear();
  FLog.Clear();  // nothing more to clear: the first is still the one undone
  EXPECT_TRUE(FLog.CanUndoClear());
  Add(kivWizard, "a3");
  FRows.Bookmarks().Toggle({TRecordIndex(0)});
  FRows.ToggleCategory(kivIDENotifier);
  FRows.RebuildRows();
  FRows.SetRegExFilter(U("a"));
  FRows.FilterMessages();
  FSeen.Take();
  EXPECT_TRUE(FLog.UndoClear());
  EXPECT_EQ(FSeen.Take().substr(0, 6), "begin ");
  EXPECT_FALSE(FLog.CanUndoClear());
  EXPECT_FALSE(FLog.UndoClear());
  QStringList stored;
  for (qsizetype i = 0; i < FRows.MessageList().Count(); ++i)
    stored << FRows.MessageList().Message(TRecordIndex(i)).toString();
  EXPECT_EQ(stored.join(u'|'), U("a1|b1|a2|a3"));
  EXPECT_EQ(FRows.Bookmarks().Records(), (std::vector<TRecordIndex>{TRecordIndex(2), TRecordIndex(3)}));
  EXPECT_EQ(Visible(), U("a1|a2|a3"));
  EXPECT_EQ(FRows.Expression().Text(), U("a"));
  EXPECT_EQ(FRows.MessageList().CountOf(kivWizard), 3);
  // The next Clear is the one undone next.
  FLog.Clear();
  Add(kivWizard, "a4");
  EXPECT_TRUE(FLog.UndoClear());
  EXPECT_EQ(FRows.MessageList().Count(), 5);
}

// Cell texts: the date as the list shows it (locale names and separators, milliseconds) and the
// message as stored; an image only in the message column, category c at c + 2; nothing for an
// index the store does not hold.
TEST_F(LogRows, CellTextsAndImages) {
  struct {
    QDateTime when;
    TTrelIDENotification category;
    const char* message;
    const char* date;
  } cases[] = {
      {QDateTime(QDate(2026, 12, 21), QTime(7, 8, 9, 123)), kivWizard, "IOTAWizard.Execute",
       "Mon 21/Dec/2026 07:08:09.123"},
      {QDateTime(QDate(2026, 1, 4), QTime(23, 59, 59, 999)), kivProjectNotifier,
       "IOTAProjectNotifier(Project1.dproj).Modified", "Sun 04/Jan/2026 23:59:59.999"},
      {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), kivIDENotifier, "", "Sat 30/Dec/1899 00:00:00.000"},
      {QDateTime(QDate(2024, 2, 29), QTime(13, 0, 5, 7)), kivCompileNotifier, "a & b <c>",
       "Thu 29/Feb/2024 13:00:05.007"},
  };
  for (const auto& c : cases) FRows.MessageList().Add(DateTimeToDays(c.when), U(c.message), c.category);
  for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].message);
    const TRecordIndex rec(i);
    EXPECT_EQ(TLogTexts::LogViewGetText(FRows.MessageList(), rec, 0), U(cases[i].date));
    EXPECT_EQ(TLogTexts::LogViewGetText(FRows.MessageList(), rec, 1), U(cases[i].message));
    EXPECT_EQ(TLogTexts::LogViewGetText(FRows.MessageList(), rec, 2), QString());
    EXPECT_EQ(TLogTexts::LogViewGetImageIndex(FRows.MessageList(), rec, 0), -1);
    EXPECT_EQ(TLogTexts::LogViewGetImageIndex(FRows.MessageList(), rec, 1), int(cases[i].category) + 2);
  }
  EXPECT_EQ(TLogTexts::LogViewGetImageIndex(FRows.MessageList(), TRecordIndex(1), 1), 13);  // the last category
  for (int32_t i : {-1, 4}) {
    EXPECT_EQ(TLogTexts::LogViewGetText(FRows.MessageList(), TRecordIndex(i), 1), QString());
    EXPECT_EQ(TLogTexts::LogViewGetImageIndex(FRows.MessageList(), TRecordIndex(i), 1), -1);
  }
}

}  // namespace

// Keep Filter While Capturing: a captured line leaves the expression alone and its row is visible
// only when it matches; panel 1 counts again at the refresh. Off, a line clears the expression.
TEST_F(LogRows, KeptFilterWhileCapturing) {
  for (const char* m : {"Error 1", "warning"}) Add(kivWizard, m);
  FLog.SetKeepFilter(true);
  Type(U("err"));
  ASSERT_EQ(Visible(), U("Error 1"));
  Add(kivWizard, "fine");
  Add(kivWizard, "ERROR 2");
  EXPECT_EQ(FRows.Expression().Text(), U("err"));
  EXPECT_EQ(Visible(), U("Error 1|ERROR 2"));
  EXPECT_EQ(FRows.Visible().RowCount(), 4);
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"err\" (1 messages)..."));
  FRows.Refresh(true);
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"err\" (2 messages)..."));
  // An expression that does not compile: new rows show, the error stays in panel 1.
  Type(U("("));
  const QString error = FRows.Expression().StatusText();
  Add(kivWizard, "after the error");
  EXPECT_TRUE(Visible().endsWith(U("|after the error"))) << Visible().toStdString();
  FRows.Refresh(true);
  EXPECT_EQ(FRows.Expression().StatusText(), error);
  // Switched off: the next line clears the expression, as without the option.
  Type(U("\b"));
  FLog.SetKeepFilter(false);
  Add(kivWizard, "clears it");
  EXPECT_EQ(FRows.Expression().Text(), QString());
  EXPECT_EQ(FRows.Visible().VisibleCount(), 6);
  EXPECT_EQ(FRows.Expression().StatusText(), U("No filtering in effect"));
}

// The store counts its records by category, for the category buttons' hints.
TEST_F(LogRows, CountsByCategory) {
  for (int i = 0; i < 3; ++i) Add(kivEditorNotifier, "IOTAEditorNotifier.ViewActivated");
  Add(kivWizard, "IOTAWizard.Execute");
  FLog.SetCapture(false);
  Add(kivWizard, "dropped");
  EXPECT_EQ(FRows.MessageList().CountOf(kivEditorNotifier), 3);
  EXPECT_EQ(FRows.MessageList().CountOf(kivWizard), 1);
  EXPECT_EQ(FRows.MessageList().CountOf(kivDebuggerNotifier), 0);
  FLog.Clear();
  EXPECT_EQ(FRows.MessageList().CountOf(kivEditorNotifier), 0);
}

TEST(Store, TextsAcrossChunks) {
  TMsgNotificationList l;
  const QString big(700000, QChar(u'x'));
  l.Add(1.0, big, kivWizard);
  l.Add(2.0, QString(), kivIDENotifier);
  l.Add(3.0, big, kivCompileNotifier);  // does not fit the first chunk
  l.Add(4.0, QString(), kivMessageNotifier);
  l.Add(5.0, QString(3000000, QChar(u'y')), kivEditorNotifier);  // larger than a chunk
  l.Add(6.0, QString::fromLatin1("last"), TTrelIDENotification(42));
  ASSERT_EQ(l.Count(), 6);
  EXPECT_EQ(l.Message(TRecordIndex(0)), big);
  EXPECT_TRUE(l.Message(TRecordIndex(1)).isEmpty());
  EXPECT_EQ(l.Message(TRecordIndex(2)), big);
  EXPECT_TRUE(l.Message(TRecordIndex(3)).isEmpty());
  EXPECT_EQ(l.Message(TRecordIndex(4)).size(), 3000000);
  EXPECT_EQ(l.Message(TRecordIndex(5)), QString::fromLatin1("last"));
  EXPECT_EQ(l.NotificationType(TRecordIndex(5)), TTrelIDENotification(42));
  EXPECT_DOUBLE_EQ(l.DateTime(TRecordIndex(4)), 5.0);
  const TMsgNotification r = l.Item(TRecordIndex(2));
  EXPECT_EQ(r.FMessage, big);
  EXPECT_EQ(r.FNotificationType, kivCompileNotifier);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

// Fold Repeats: a run of visible rows with the same message shows as its first row, standing for
// the run; the others count as hidden. The store and panel 0 keep every record.
TEST_F(LogRows, FoldRepeats) {
  // Each visible row's message and how many records it stands for.
  auto shown = [this] {
    QStringList out;
    for (int v = 0; v < FRows.Visible().VisibleCount(); ++v)
      out << QString::fromLatin1("%1x%2")
                 .arg(FRows.MessageList().Message(FRows.Visible().RecordOf(TVisibleRow(v))).toString())
                 .arg(FRows.Visible().Repeats(TVisibleRow(v)));
    return out.join(u'|');
  };
  for (const char* m : {"a", "a", "a", "b", "b", "a", "c"}) Add(kivEditorNotifier, m);
  Add(kivWizard, "a");
  EXPECT_EQ(shown(), U("ax1|ax1|ax1|bx1|bx1|ax1|cx1|ax1"));  // off: the rows as they are
  FSeen.Take();
  FRows.SetFoldRepeats(true);
  EXPECT_EQ(FSeen.Take(), "begin end ");
  EXPECT_EQ(shown(), U("ax3|bx2|ax1|cx1|ax1"));
  const bool visible[] = {true, false, false, true, false, true, true, true};
  for (int row = 0; row < 8; ++row) EXPECT_EQ(FRows.Visible().RowVisible(TRowIndex(row)), visible[row]) << row;
  EXPECT_EQ(FRows.CountsText(), U("Showing 8 of 8 Messages"));
  EXPECT_EQ(FRows.Visible().MatchedCount(), 8);
  // A record folded away is found at its run's first row.
  EXPECT_EQ(FRows.Visible().VisibleOf(TRecordIndex(2)), TVisibleRow(0));
  EXPECT_EQ(FRows.Visible().VisibleOf(TRecordIndex(4)), TVisibleRow(1));
  // A stream of repeats: the last row's count grows, no row is added; another message is a row.
  Add(kivWizard, "a");
  Add(kivWizard, "a");
  EXPECT_EQ(FSeen.Take(), "append append ");
  EXPECT_EQ(shown(), U("ax3|bx2|ax1|cx1|ax3"));
  Add(kivWizard, "d");
  EXPECT_EQ(shown(), U("ax3|bx2|ax1|cx1|ax3|dx1"));
  // The rows the expression hides are not in between: the visible rows around them fold.
  Type(U("[ac]"));
  EXPECT_EQ(shown(), U("ax4|cx1|ax3"));
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"[ac]\" (8 messages)..."));
  Type(U("\x1b"));
  // A category hidden: its rows go, the others fold anew.
  FRows.ToggleCategory(kivWizard);
  FRows.RebuildRows();
  EXPECT_EQ(shown(), U("ax3|bx2|ax1|cx1"));
  FRows.SetFoldRepeats(false);
  EXPECT_EQ(shown(), U("ax1|ax1|ax1|bx1|bx1|ax1|cx1"));
  FRows.SetFoldRepeats(true);
  FLog.Clear();
  EXPECT_EQ(FRows.Visible().VisibleCount(), 0);
  Add(kivEditorNotifier, "a");
  EXPECT_EQ(shown(), U("ax1"));
}
