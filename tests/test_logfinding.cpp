// Finding one's way through a long session, on the log data alone: the kind of a message, hidden
// kinds, find, bookmarks and the time the date column shows.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <cstdint>
#include <vector>

#include "TestHome.h"
#include "TrelLiveLog.h"
#include "TrelLogBookmarks.h"
#include "TrelLogFind.h"
#include "TrelLogKinds.h"
#include "TrelLogRows.h"
#include "TrelLogSettings.h"
#include "TrelLogSummary.h"
#include "TrelLogTexts.h"
#include "TrelLogTimeDisplay.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

TEST(MessageKind, IsTheTextBeforeTheFirstSpacedEqualsSign) {
  const struct {
    const char* FMessage;
    const char* FKind;
  } cases[] = {
      {"IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas, Cancel: False",
       "IOTAIDENotifier.FileNotification"},
      {"IOTAModuleNotifier(Unit1.pas).AfterConstruction", "IOTAModuleNotifier(Unit1.pas).AfterConstruction"},
      {"a = b = c", "a"},
      {"a=b", "a=b"},                // no spaces around it: not the separator
      {" = leading", ""},            // nothing before it
      {"trailing =", "trailing ="},  // no space after it
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageKind(U(c.FMessage)).toString(), U(c.FKind)) << c.FMessage;
}

TEST(HiddenKinds, HideAMessageByItsKindAndListSorted) {
  TLogHiddenKinds kinds;
  EXPECT_FALSE(kinds.Hides(U("x = 1")));
  EXPECT_TRUE(kinds.Hide(U("x")));
  EXPECT_FALSE(kinds.Hide(U("x"))) << "hidden already";
  EXPECT_TRUE(kinds.Hide(U("IOTAModuleNotifier(Unit1.pas).AfterSave")));
  EXPECT_TRUE(kinds.Hides(U("x = 2")));
  EXPECT_TRUE(kinds.Hides(U("x"))) << "a message without \" = \" is of its own kind";
  EXPECT_FALSE(kinds.Hides(U("xy = 1")));
  EXPECT_TRUE(kinds.Hides(U("IOTAModuleNotifier(Unit1.pas).AfterSave")));
  EXPECT_EQ(kinds.Kinds(), QStringList({U("IOTAModuleNotifier(Unit1.pas).AfterSave"), U("x")}));
  EXPECT_TRUE(kinds.Show(U("x")));
  EXPECT_FALSE(kinds.Show(U("x")));
  EXPECT_FALSE(kinds.Hides(U("x = 2")));
  EXPECT_TRUE(kinds.ShowAll());
  EXPECT_TRUE(kinds.IsEmpty());
  EXPECT_FALSE(kinds.ShowAll()) << "nothing was hidden";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The rows with kinds hidden, find, bookmarks and the time shown
// ---------------------------------------------------------------------------------------------

namespace {

// Time stamps 1.5 s apart from 09:00 on a fixed day, so that the times shown are known.
double GClock = 0;
double FakeNow() {
  const double t = 46000.375 + GClock / 86400.0;
  GClock += 1.5;
  return t;
}

// Indexes from numbers, and numbers from indexes, for tables of cases.
TVisibleRow V(int i) { return TVisibleRow(i); }
std::vector<TRecordIndex> Recs(std::initializer_list<int32_t> Records) {
  std::vector<TRecordIndex> out;
  for (int32_t r : Records) out.push_back(TRecordIndex(r));
  return out;
}
template <class T>
std::vector<int32_t> Values(const std::vector<T>& Indexes) {
  std::vector<int32_t> out;
  for (T i : Indexes) out.push_back(i.Value());
  return out;
}

class Finding : public ::testing::Test {
 protected:
  Finding() {
    FSavedNow = TLiveLog::NowFunction;
    TLiveLog::NowFunction = FakeNow;
    GClock = 0;
  }
  ~Finding() override { TLiveLog::NowFunction = FSavedNow; }
  void Add(const char* s, TTrelIDENotification c = kivEditorNotifier) { FLog.AddNotification(c, U(s)); }
  void AddAll(std::initializer_list<const char*> Lines) {
    for (const char* s : Lines) Add(s);
  }
  void SetExpression(const char* s) {
    FRows.SetRegExFilter(U(s));
    FRows.FilterMessages();
  }
  // The messages of the visible rows, joined by "|".
  QString Visible() const {
    QStringList out;
    for (int v = 0; v < FRows.Visible().VisibleCount(); ++v)
      out << FRows.MessageList().Message(FRows.Visible().RecordOf(TVisibleRow(v))).toString();
    return out.join(QLatin1Char('|'));
  }
  TLiveLog FLog;
  TLogRows& FRows = FLog.Rows();
  double (*FSavedNow)() = nullptr;
};

TEST_F(Finding, AHiddenKindHasNoRowsButKeepsItsRecordsAndTheExpression) {
  AddAll({"A.Save = File: x", "B.Open = File: x", "A.Save = File: y", "A.Saved", "C"});
  SetExpression("File");
  EXPECT_EQ(Visible(), U("A.Save = File: x|B.Open = File: x|A.Save = File: y"));
  EXPECT_TRUE(FRows.HideKind(U("A.Save")));
  EXPECT_EQ(FRows.Expression().Text(), U("File")) << "the expression stays";
  EXPECT_EQ(Visible(), U("B.Open = File: x")) << "and applies to the rows left";
  EXPECT_EQ(FRows.CountsText(), U("Showing 3 of 5 Messages")) << "panel 0 counts the rows shown, and every record";
  EXPECT_EQ(FRows.Expression().StatusText(), U("Filtering for \"File\" (1 messages)..."));
  EXPECT_FALSE(FRows.HideKind(U("A.Save"))) << "hidden already";
  // A line of a hidden kind is stored but gets no row; a message without " = " is a kind of its own.
  SetExpression("");
  FRows.HideKind(U("A.Saved"));
  Add("A.Save = File: z");
  Add("A.Saved");
  Add("A.Saved = now");
  EXPECT_EQ(Visible(), U("B.Open = File: x|C"));
  EXPECT_EQ(FRows.MessageList().Count(), 8);
  // A category toggle keeps the kinds hidden; showing them brings every record back in store order.
  FRows.ToggleCategory(kivEditorNotifier);
  FRows.RebuildRows();
  FRows.ToggleCategory(kivEditorNotifier);
  FRows.RebuildRows();
  EXPECT_EQ(Visible(), U("B.Open = File: x|C"));
  EXPECT_TRUE(FRows.ShowKind(U("A.Save")));
  EXPECT_EQ(Visible(), U("A.Save = File: x|B.Open = File: x|A.Save = File: y|C|A.Save = File: z"));
  EXPECT_TRUE(FRows.ShowAllKinds());
  EXPECT_EQ(FRows.Visible().RowCount(), 8);
  EXPECT_FALSE(FRows.ShowAllKinds());
}

TEST_F(Finding, AKindHiddenBeforeItsFirstLineArrives) {
  FRows.SetHiddenKinds({U("IOTADebuggerNotifier.ProcessMemoryChanged")});
  Add("IOTADebuggerNotifier.ProcessMemoryChanged = Process: p.exe");
  Add("IOTADebuggerNotifier.ProcessCreated = Process: p.exe");
  EXPECT_EQ(Visible(), U("IOTADebuggerNotifier.ProcessCreated = Process: p.exe"));
  EXPECT_EQ(FRows.CountsText(), U("Showing 1 of 2 Messages"));
}

// The summary of the visible rows as they change: a kind hidden, an expression, a line of a
// kind first met since the last summary, Clear and the lines after it, Undo Clear.
TEST_F(Finding, TheSummaryCountsTheVisibleRowsAsTheyChange) {
  auto summary = [this] {
    QStringList out;
    for (const TLogSummaryLine& l :
         SummarizeRows(FRows.MessageList(), FRows.Visible().RowRecords(), FRows.Visible().MatchedRows()))
      out << l.FKind + u' ' + QString::number(l.FCount);
    return out.join(u'|');
  };
  AddAll({"A.Save = File: x", "B.Open = File: x", "A.Save = File: y", "C", "B.Open = File: z"});
  EXPECT_EQ(summary(), U("A.Save 2|B.Open 2|C 1"));
  FRows.HideKind(U("B.Open"));
  EXPECT_EQ(summary(), U("A.Save 2|C 1"));
  Add("B.Open = File: w");  // hidden still
  Add("D.New = 1");
  EXPECT_EQ(summary(), U("A.Save 2|C 1|D.New 1"));
  SetExpression("File|New");
  EXPECT_EQ(summary(), U("A.Save 2|D.New 1"));
  const std::vector<TLogSummaryLine> lines =
      SummarizeRows(FRows.MessageList(), FRows.Visible().RowRecords(), FRows.Visible().MatchedRows());
  EXPECT_EQ(lines[0].FFirst, FRows.MessageList().DateTime(TRecordIndex(0)));
  EXPECT_EQ(lines[0].FLast, FRows.MessageList().DateTime(TRecordIndex(2)));
  SetExpression("");
  FRows.ShowAllKinds();
  EXPECT_EQ(summary(), U("B.Open 3|A.Save 2|C 1|D.New 1"));
  FLog.Clear();
  EXPECT_EQ(summary(), U(""));
  FRows.HideKind(U("C"));
  AddAll({"C", "E = 1", "C = 2", "A.Save"});
  EXPECT_EQ(summary(), U("A.Save 1|E 1"));
  ASSERT_TRUE(FLog.UndoClear());
  EXPECT_EQ(summary(), U("A.Save 3|B.Open 3|D.New 1|E 1"));
}

TEST_F(Finding, FindWrapsOverTheVisibleRowsAndSkipsHiddenOnes) {
  AddAll({"AfterSave = a", "x", "aftersave = b", "y", "AFTERSAVE = c", "z"});
  TLogFind find;
  find.SetText(U("AfterSave"));
  EXPECT_EQ(Values(find.Matches(FRows)), (std::vector<int32_t>{0, 2, 4}));
  const struct {
    const char* FName;
    int FFrom;
    bool FForward, FIncludeFrom;
    int FWant;
  } cases[] = {
      {"typing: at the selected row", 2, true, true, 2},
      {"typing: after it", 3, true, true, 4},
      {"next", 2, true, false, 4},
      {"next wraps to the first", 4, true, false, 0},
      {"previous", 2, false, false, 0},
      {"previous wraps to the last", 0, false, false, 4},
      {"previous from a row between", 3, false, true, 2},
      {"none selected: the first", -1, true, true, 0},
      {"none selected, back: the last", -1, false, false, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find.Find(FRows, V(c.FFrom), c.FForward, c.FIncludeFrom).Value(), c.FWant) << c.FName;
    // Before the matches are counted (the rows near the selection are looked at first), the same.
    TLogFind fresh;
    fresh.SetText(U("AfterSave"));
    EXPECT_EQ(fresh.Find(FRows, V(c.FFrom), c.FForward, c.FIncludeFrom).Value(), c.FWant) << c.FName << ", uncounted";
  }
  EXPECT_EQ(find.Status(FRows, V(2)), U("2 of 3"));
  EXPECT_EQ(find.Status(FRows, V(3)), U("3 matches")) << "the current row holds none";
  // A match in a row the expression hides is not counted, nor gone to.
  SetExpression("= [ac]");
  EXPECT_EQ(Visible(), U("AfterSave = a|AFTERSAVE = c"));
  EXPECT_EQ(find.Status(FRows, V(1)), U("2 of 2"));
  EXPECT_EQ(find.Find(FRows, V(1), true, false).Value(), 0);
  // Nor one in a hidden kind or category.
  SetExpression("");
  FRows.HideKind(U("AFTERSAVE"));
  EXPECT_EQ(Values(find.Matches(FRows)), (std::vector<int32_t>{0, 2}));
  FRows.ToggleCategory(kivEditorNotifier);
  FRows.RebuildRows();
  EXPECT_EQ(find.Status(FRows, V(-1)), U("No matches"));
  EXPECT_EQ(find.Find(FRows, V(-1), true, true).Value(), -1);
}

TEST_F(Finding, FindGoesToTheSameRowBeforeAndAfterTheMatchesAreCounted) {
  // Matches further apart than the rows Find looks at first: near the selection, and beyond.
  constexpr int iRows = 3 * TLogFind::iNearbyRows;
  const std::vector<int32_t> matches{5, 6, TLogFind::iNearbyRows + 100, iRows - 1};
  for (int i = 0; i < iRows; ++i) Add(std::find(matches.begin(), matches.end(), i) != matches.end() ? "needle" : "hay");
  for (const int from : {-1, 0, 5, 6, 7, TLogFind::iNearbyRows, TLogFind::iNearbyRows + 100, iRows - 2, iRows - 1})
    for (const bool forward : {true, false})
      for (const bool include : {true, false}) {
        TLogFind counted, fresh;
        counted.SetText(U("NEEDLE"));
        fresh.SetText(U("NEEDLE"));
        ASSERT_EQ(Values(counted.Matches(FRows)), matches);
        EXPECT_EQ(fresh.Find(FRows, V(from), forward, include), counted.Find(FRows, V(from), forward, include))
            << "from " << from << (forward ? " forward" : " back") << (include ? " including it" : "");
      }
}

TEST_F(Finding, FindMatchesCaseWhenAskedAndCountsRowsAddedSince) {
  AddAll({"Foo(1)", "foo(2)", "FOO(3)", "f.o"});
  TLogFind find;
  const struct {
    const char* FText;
    bool FMatchCase;
    std::vector<int32_t> FWant;
  } cases[] = {
      {"foo(", false, {0, 1, 2}}, {"foo(", true, {1}}, {"O(3", true, {2}},
      {"f.o", false, {3}},  // the text as it is, not an expression
      {".", false, {3}},          {"", false, {}},     {"bar", false, {}},
  };
  for (const auto& c : cases) {
    find.SetMatchCase(c.FMatchCase);
    find.SetText(U(c.FText));
    EXPECT_EQ(Values(find.Matches(FRows)), c.FWant) << c.FText << (c.FMatchCase ? " with case" : "");
  }
  find.SetMatchCase(false);
  find.SetText(U("foo"));
  EXPECT_EQ(find.Status(FRows, V(0)), U("1 of 3"));
  Add("more foo");
  Add("none");
  EXPECT_EQ(find.Status(FRows, V(4)), U("4 of 4")) << "rows appended since are matched too";
  FLog.Clear();
  EXPECT_EQ(find.Status(FRows, V(-1)), U("No matches"));
  Add("foo again");
  EXPECT_EQ(Values(find.Matches(FRows)), (std::vector<int32_t>{0}));
}

TEST_F(Finding, FindOccurrencesInAMessage) {
  TLogFind find;
  find.SetText(U("ab"));
  using TRanges = std::vector<std::pair<qsizetype, qsizetype>>;
  EXPECT_EQ(find.Occurrences(U("xAbyabab")), (TRanges{{1, 2}, {4, 2}, {6, 2}}));
  EXPECT_EQ(find.Occurrences(U("xAbyabab"), 5), (TRanges{{1, 2}, {4, 2}})) << "those that start before 5";
  find.SetMatchCase(true);
  EXPECT_EQ(find.Occurrences(U("xAbyabab")), (TRanges{{4, 2}, {6, 2}}));
  find.SetText(QString());
  EXPECT_TRUE(find.Occurrences(U("ab")).empty());
}

TEST_F(Finding, BookmarksStayWithTheirRecords) {
  AddAll({"a", "b", "c", "d"});
  TLogBookmarks& marks = FRows.Bookmarks();
  marks.Toggle(Recs({1, 3}));
  EXPECT_EQ(Values(marks.Records()), (std::vector<int32_t>{1, 3}));
  marks.Toggle(Recs({3, 2}));
  EXPECT_EQ(Values(marks.Records()), (std::vector<int32_t>{1, 2, 3})) << "one unmarked among them: all marked";
  marks.Toggle(Recs({2, 3}));
  EXPECT_EQ(Values(marks.Records()), (std::vector<int32_t>{1})) << "all marked: all unmarked";
  // A row hidden and shown again keeps its mark, and its visible row follows it.
  FRows.HideKind(U("a"));
  EXPECT_EQ(FRows.Visible().VisibleOf(TRecordIndex(1)).Value(), 0);
  EXPECT_EQ(FRows.Visible().VisibleOf(TRecordIndex(0)).Value(), -1);
  FRows.ShowAllKinds();
  EXPECT_TRUE(marks.Contains(TRecordIndex(1)));
  EXPECT_EQ(FRows.Visible().VisibleOf(TRecordIndex(1)).Value(), 1);
  // Clear drops them; records put back in front bring theirs back, and the later ones move up.
  marks.Toggle(Recs({3}));
  const std::vector<TRecordIndex> cleared = marks.Take();
  FLog.Clear();
  EXPECT_TRUE(marks.IsEmpty());
  Add("e");
  marks.Toggle(Recs({0}));
  marks.Restore(cleared, 4);
  EXPECT_EQ(Values(marks.Records()), (std::vector<int32_t>{1, 3, 4}));
  FLog.Clear();
  EXPECT_TRUE(FRows.Bookmarks().IsEmpty());
}

TEST_F(Finding, TimeShownOfDayRelativeOrDelta) {
  AddAll({"a", "b", "c", "d"});  // at 09:00:00.000, 09:00:01.500, 09:00:03.000, 09:00:04.500
  SetExpression("[abd]");
  TLogTimeDisplay time;
  EXPECT_EQ(time.Text(FRows, V(1)), TLogTexts::LogViewGetText(FRows.MessageList(), TRecordIndex(1), 0))
      << "the time of day by default";
  const struct {
    const char* FName;
    TLogTimeMode FMode;
    int32_t FAnchor;
    const char* FTexts;  // visible rows a, b, d
  } cases[] = {
      {"relative, none selected: from the first visible row", TLogTimeMode::RelativeToSelected, -1,
       "+00:00:00.000 +00:00:01.500 +00:00:04.500"},
      {"relative to the selected row", TLogTimeMode::RelativeToSelected, 1,
       "-00:00:01.500 +00:00:00.000 +00:00:03.000"},
      {"relative to a row the expression hides", TLogTimeMode::RelativeToSelected, 2,
       "-00:00:03.000 -00:00:01.500 +00:00:01.500"},
      {"delta from the row above among the visible", TLogTimeMode::DeltaFromPrevious, 1,
       "+00:00:00.000 +00:00:01.500 +00:00:03.000"},
  };
  for (const auto& c : cases) {
    time.SetMode(c.FMode);
    time.SetAnchor(TRecordIndex(c.FAnchor));
    QStringList texts;
    for (int v = 0; v < FRows.Visible().VisibleCount(); ++v) texts << time.Text(FRows, V(v));
    EXPECT_EQ(texts.join(QLatin1Char(' ')), U(c.FTexts)) << c.FName;
  }
}

TEST(TimeTexts, OffsetsAndTheTimeLine) {
  const struct {
    int64_t FMSecs;
    const char* FText;
  } cases[] =
      {
          {0, "+00:00:00.000"},          {1, "+00:00:00.001"},       {-1, "-00:00:00.001"},
          {59999, "+00:00:59.999"},      {3600000, "+01:00:00.000"}, {-86399999, "-23:59:59.999"},
          {360000000, "+100:00:00.000"},  // hours take the digits they need
      };
  for (const auto& c : cases) EXPECT_EQ(TLogTimeTexts::Offset(c.FMSecs), U(c.FText)) << c.FMSecs;
  EXPECT_EQ(TLogTimeTexts::Offset(INT64_MIN).left(1), U("-")) << "the most negative has no positive twin";
  // The difference of two time stamps is that of the times shown, to the millisecond.
  EXPECT_EQ(TLogTimeTexts::TimelineMSecs(1.0) - TLogTimeTexts::TimelineMSecs(0.0), 86400000);
  EXPECT_EQ(TLogTimeTexts::TimelineMSecs(46000.5 + 0.0004 / 86400) - TLogTimeTexts::TimelineMSecs(46000.5), 0);
  EXPECT_EQ(TLogTimeTexts::TimelineMSecs(46000.5 + 0.0006 / 86400) - TLogTimeTexts::TimelineMSecs(46000.5), 1);
}

}  // namespace

namespace {

TEST_F(Finding, NextBookmarkWrapsAndPassesOverHiddenRows) {
  AddAll({"a", "b", "c", "d", "e"});
  FRows.Bookmarks().Toggle(Recs({1, 2, 4}));
  SetExpression("[abde]");  // c, marked, is hidden: visible a b d e
  const struct {
    const char* FName;
    int FFrom;
    bool FForward;
    int FWant;
  } cases[] = {
      {"next", 0, true, 1},
      {"next, past the hidden mark", 1, true, 3},
      {"next wraps", 3, true, 1},
      {"previous", 3, false, 1},
      {"previous wraps", 1, false, 3},
      {"previous from a row between", 2, false, 1},
      {"none selected: the first", -1, true, 1},
      {"none selected, back: the last", -1, false, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FRows.Bookmarks().Next(FRows.Visible(), V(c.FFrom), c.FForward).Value(), c.FWant) << c.FName;
  FRows.Bookmarks().Toggle(Recs({1, 4}));
  EXPECT_EQ(FRows.Bookmarks().Next(FRows.Visible(), V(0), true).Value(), -1) << "the one mark left is on a hidden row";
  SetExpression("");
  EXPECT_EQ(FRows.Bookmarks().Next(FRows.Visible(), V(2), true).Value(), 2) << "the only one, from itself: itself";
}

// Hidden kinds are a list of texts in the settings, whatever they hold; the time display a number.
// Neither is written until the user has used it.
TEST(FindingSettings, KeptOnlyOnceUsedAndReadBackAsWritten) {
  const QString path = TestHome() + QStringLiteral("/finding.ini");
  const struct {
    const char* FName;
    QStringList FKinds;
    int FTimeDisplay;
  } cases[] = {
      {"none", {}, 0},
      {"one, delta", {U("IOTAIDENotifier.FileNotification")}, 2},
      {"awkward texts, relative",
       {U("a, b"), U("\"quoted\""), U("@Invalid()"), U("x\\y;z=1"), U("IOTAModuleNotifier(Unit1.pas).AfterSave"),
        U("é ü")},
       1},
  };
  for (const auto& c : cases) {
    QFile::remove(path);
    TLogSettings v;
    v.FHiddenKinds = c.FKinds;
    v.FTimeDisplay = c.FTimeDisplay;
    {
      QSettings s(path, QSettings::IniFormat);
      WriteLogSettings(s, v);
    }
    QSettings s(path, QSettings::IniFormat);
    EXPECT_EQ(s.contains(U("LogView/HiddenKinds")), !c.FKinds.isEmpty()) << c.FName;
    EXPECT_EQ(s.contains(U("LogView/TimeDisplay")), c.FTimeDisplay != 0) << c.FName;
    const TLogSettings back = ReadLogSettings(s);
    EXPECT_EQ(back.FHiddenKinds, c.FKinds) << c.FName;
    EXPECT_EQ(back.FTimeDisplay, c.FTimeDisplay) << c.FName;
  }
  // A time display that is none of the three is the time of day.
  {
    QSettings s(path, QSettings::IniFormat);
    s.setValue(U("LogView/TimeDisplay"), U("7"));
  }
  QSettings s(path, QSettings::IniFormat);
  EXPECT_EQ(ReadLogSettings(s).FTimeDisplay, 0);
  QFile::remove(path);
}

}  // namespace
