// The stages of the rows (TLogVisibleRows) and one filter pass over them (TLogFilterPass), without
// a window, a capture or a clock: the maps from record to row to matched row to visible row under
// categories, hidden kinds, matches and the fold; and a pass's states: one that ends while its
// first screen is shown, one that fails, one given up for the next key; and what the painter draws
// for a row (TLogPaintSource).
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "TestRows.h"
#include "TrelLogFilterPass.h"
#include "TrelLogFind.h"
#include "TrelLogHighlights.h"
#include "TrelLogKinds.h"
#include "TrelLogPaintSource.h"
#include "TrelLogRows.h"
#include "TrelLogVisibleRows.h"
#include "TrelRegExFilter.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Each of the list, joined by " ", "-" for none.
template <class F>
std::string Joined(int iCount, F Item) {
  std::string out;
  for (int i = 0; i < iCount; ++i) {
    // Appended piece by piece: GCC 12 takes a chain of + on strings for an overlapping copy.
    if (i) out.append(" ");
    out.append(Item(i));
  }
  return out;
}
std::string Number(int32_t i) { return i < 0 ? "-" : std::to_string(i); }

// Records 0..7: their messages (a run of three, a kind of its own, runs of two) and categories.
void Fill(TMsgNotificationList& Store) {
  const struct {
    const char* FMessage;
    TTrelIDENotification FCategory;
  } records[] = {
      {"a", kivWizard}, {"a", kivIDENotifier}, {"a", kivWizard}, {"b", kivWizard}, {"K.x = 1", kivIDENotifier},
      {"b", kivWizard}, {"b", kivIDENotifier}, {"c", kivWizard}};
  for (const auto& r : records) Store.Add(1.0, U(r.FMessage), r.FCategory);
}

TEST(Pipeline, MapsBetweenTheStages) {
  TMsgNotificationList store;
  Fill(store);
  TTrelIDENotifications noIde = TTrelIDENotifications::All();
  noIde.Exclude(kivIDENotifier);
  struct {
    const char* FName;
    TTrelIDENotifications FShown;
    QStringList FHiddenKinds;
    std::vector<int32_t> FMatched;  // row numbers; empty: every row
    bool FFold;
    const char* FRows;        // each row's record
    const char* FVisible;     // each visible row's record and the records it stands for
    const char* FRowVisible;  // each row: 1 visible, 0 not
    const char* FOf;          // records 0..7: the visible row showing it
    const char* FAtOrBefore;  // records 0..7: that row or the nearest visible one before
  } cases[] = {
      {"every row",
       TTrelIDENotifications::All(),
       {},
       {},
       false,
       "0 1 2 3 4 5 6 7",
       "0x1 1x1 2x1 3x1 4x1 5x1 6x1 7x1",
       "1 1 1 1 1 1 1 1",
       "0 1 2 3 4 5 6 7",
       "0 1 2 3 4 5 6 7"},
      {"a category hidden",
       noIde,
       {},
       {},
       false,
       "0 2 3 5 7",
       "0x1 2x1 3x1 5x1 7x1",
       "1 1 1 1 1",
       "0 - 1 2 - 3 - 4",
       "0 0 1 2 2 3 3 4"},
      {"a kind hidden",
       TTrelIDENotifications::All(),
       {U("K.x")},
       {},
       false,
       "0 1 2 3 5 6 7",
       "0x1 1x1 2x1 3x1 5x1 6x1 7x1",
       "1 1 1 1 1 1 1",
       "0 1 2 3 - 4 5 6",
       "0 1 2 3 3 4 5 6"},
      {"some rows matched",
       TTrelIDENotifications::All(),
       {},
       {1, 3, 4},
       false,
       "0 1 2 3 4 5 6 7",
       "1x1 3x1 4x1",
       "0 1 0 1 1 0 0 0",
       "- 0 - 1 2 - - -",
       "- 0 0 1 2 2 2 2"},
      {"repeats folded",
       TTrelIDENotifications::All(),
       {},
       {},
       true,
       "0 1 2 3 4 5 6 7",
       "0x3 3x1 4x1 5x2 7x1",
       "1 0 0 1 1 1 0 1",
       "0 0 0 1 2 3 3 4",
       "0 0 0 1 2 3 3 4"},
      {"folded over the rows of the shown categories",
       noIde,
       {},
       {},
       true,
       "0 2 3 5 7",
       "0x2 3x2 7x1",
       "1 0 1 0 1",
       "0 - 0 1 - 1 - 2",
       "0 0 0 1 1 1 1 2"},
      {"folded over the matched rows",
       TTrelIDENotifications::All(),
       {},
       {0, 2, 5, 6},
       true,
       "0 1 2 3 4 5 6 7",
       "0x2 5x2",
       "1 0 0 0 0 1 0 0",
       "0 - 0 - - 1 1 -",
       "0 0 0 0 0 1 1 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    TLogVisibleRows rows(store);
    TLogHiddenKinds kinds;
    kinds.SetKinds(c.FHiddenKinds);
    rows.Build(c.FShown, kinds);
    if (!c.FMatched.empty()) rows.SetMatched(c.FMatched);
    rows.SetFolded(c.FFold);
    EXPECT_EQ(Joined(rows.RowCount(), [&](int r) { return Number(rows.RecordOf(TRowIndex(r)).Value()); }), c.FRows);
    EXPECT_EQ(Joined(rows.VisibleCount(),
                     [&](int v) {
                       const TVisibleRow row(v);
                       // Down the stages one at a time, and at once.
                       EXPECT_EQ(rows.RecordOf(rows.RowOf(rows.MatchedOf(row))), rows.RecordOf(row));
                       std::string item = Number(rows.RecordOf(row).Value());
                       item.append("x").append(std::to_string(rows.Repeats(row)));
                       return item;
                     }),
              c.FVisible);
    EXPECT_EQ(Joined(rows.RowCount(), [&](int r) { return std::to_string(int(rows.RowVisible(TRowIndex(r)))); }),
              c.FRowVisible);
    EXPECT_EQ(Joined(8, [&](int r) { return Number(rows.VisibleOf(TRecordIndex(r)).Value()); }), c.FOf);
    EXPECT_EQ(Joined(8, [&](int r) { return Number(rows.VisibleAtOrBefore(TRecordIndex(r)).Value()); }), c.FAtOrBefore);
    EXPECT_EQ(rows.LastVisible().Value(), rows.VisibleCount() - 1);
  }
}

// Rows appended join the last run of a fold, or not; a first screen stands in for the matched
// rows while it is shown, and they come back when it goes.
TEST(Pipeline, AppendsAndAFirstScreen) {
  TMsgNotificationList store;
  Fill(store);
  TLogVisibleRows rows(store);
  rows.Build(TTrelIDENotifications::All(), TLogHiddenKinds());
  rows.SetFolded(true);
  using A = TLogVisibleRows::TAppended;
  EXPECT_EQ(rows.Append(store.Add(1.0, U("c"), kivWizard), true), A::Repeat);
  EXPECT_EQ(rows.Append(store.Add(1.0, U("d"), kivWizard), true), A::Visible);
  EXPECT_EQ(rows.Repeats(TVisibleRow(4)), 2);
  rows.SetMatched({0, 3, 9});
  EXPECT_EQ(rows.Append(store.Add(1.0, U("d"), kivWizard), false), A::Hidden);
  EXPECT_EQ(rows.Append(store.Add(1.0, U("d"), kivWizard), true), A::Repeat);
  EXPECT_EQ(rows.VisibleCount(), 3);
  rows.SetFolded(false);
  rows.BeginFirstScreen({4, 5});
  EXPECT_TRUE(rows.ShowingFirstScreen());
  EXPECT_EQ(rows.VisibleCount(), 2);
  EXPECT_EQ(rows.RecordOf(TVisibleRow(0)), TRecordIndex(4));
  rows.EndFirstScreen();
  EXPECT_FALSE(rows.ShowingFirstScreen());
  EXPECT_EQ(*rows.MatchedRows(), (std::vector<int32_t>{0, 3, 9, 11}));
}

// A store of 70,000 records, every fifth an "AfterSave", and its rows: a list long enough for a
// first screen.
class FilterPass : public ::testing::Test {
 protected:
  FilterPass() {
    for (int i = 0; i < 70000; ++i)
      FStore.Add(1.0, QString::fromLatin1(i % 5 ? "BeforeSave %1" : "AfterSave %1").arg(i), kivModuleNotifier);
    FRows.Build(TTrelIDENotifications::All(), TLogHiddenKinds());
    FMiddle.FAt = TLogPreviewPlace::TAt::Record;
    FMiddle.FRecord = TRecordIndex(35001);
    FMiddle.FBefore = 30;
    FMiddle.FAfter = 60;
  }
  std::vector<int32_t> Matched() const { return FRows.MatchedRows() ? *FRows.MatchedRows() : std::vector<int32_t>{}; }
  // What a pass of the expression without a first screen leaves.
  std::vector<int32_t> Alone(const TRegExFilterEngine& Engine) {
    return MatchStoreRows(Engine, FStore, FRows.RowRecords()).FMatched;
  }
  TMsgNotificationList FStore;
  TLogVisibleRows FRows{FStore};
  TLogPreviewPlace FMiddle;
};

TEST_F(FilterPass, EndsWhileItsFirstScreenIsShown) {
  const TRegExFilterEngine engine(U("aftersave"));
  TLogFilterPass pass(engine, FStore, FRows, true);
  EXPECT_EQ(pass.State(), TLogFilterPass::TState::Running);
  ASSERT_TRUE(pass.ShowFirstScreen(FMiddle));
  EXPECT_EQ(pass.State(), TLogFilterPass::TState::FirstScreenShown);
  EXPECT_TRUE(FRows.ShowingFirstScreen());
  const std::vector<int32_t> shown = Matched();
  EXPECT_FALSE(pass.ShowFirstScreen(FMiddle)) << "one first screen";
  pass.Finish();
  EXPECT_EQ(pass.State(), TLogFilterPass::TState::Done);
  EXPECT_FALSE(FRows.ShowingFirstScreen());
  EXPECT_EQ(Matched(), Alone(engine));
  // The first screen is a run of the result, where the run says.
  ASSERT_TRUE(pass.FirstScreenRun());
  const auto [first, count] = *pass.FirstScreenRun();
  ASSERT_EQ(count, int(shown.size()));
  for (int k = 0; k < count; ++k) EXPECT_EQ(Matched()[size_t(first.Value() + k)], shown[size_t(k)]);
}

TEST_F(FilterPass, FailsOnARowAndKeepsTheRest) {
  // A row no expression of nested repeats matches within its limit, in the middle.
  FStore.Add(1.0, QString(20000, QLatin1Char('a')) + U("b"), kivModuleNotifier);
  for (int i = 0; i < 10; ++i) FStore.Add(1.0, U("aaa"), kivModuleNotifier);
  FRows.Build(TTrelIDENotifications::All(), TLogHiddenKinds());
  FRows.SetMatched({1, 2, 70003});  // as a pass before left them
  const TRegExFilterEngine engine(U("(a+)+$"));
  TLogFilterPass pass(engine, FStore, FRows, false);
  pass.ShowFirstScreen(FMiddle);
  pass.Finish();
  EXPECT_EQ(pass.State(), TLogFilterPass::TState::Failed);
  EXPECT_FALSE(pass.Error().isEmpty());
  EXPECT_FALSE(pass.FirstScreenRun());
  // The rows before the failing one matched anew (none of them matches), it and the rest as they
  // were.
  EXPECT_EQ(Matched(), (std::vector<int32_t>{70003}));
}

TEST_F(FilterPass, GivenUpForTheNextKey) {
  const TRegExFilterEngine first(U("aftersav")), next(U("aftersave 3"));
  auto pass = std::make_unique<TLogFilterPass>(first, FStore, FRows, true);
  ASSERT_TRUE(pass->ShowFirstScreen(FMiddle));
  // The next key comes while the first screen is shown: the pass is given up, the rows as they
  // were (every row matched), and the next key's pass ends as it would alone.
  pass->Supersede();
  EXPECT_EQ(pass->State(), TLogFilterPass::TState::Superseded);
  EXPECT_FALSE(FRows.ShowingFirstScreen());
  EXPECT_EQ(FRows.MatchedRows(), nullptr);
  pass->Finish();
  EXPECT_EQ(pass->State(), TLogFilterPass::TState::Superseded) << "a pass given up stays given up";
  pass = std::make_unique<TLogFilterPass>(next, FStore, FRows, true);
  pass->Finish();
  EXPECT_EQ(pass->State(), TLogFilterPass::TState::Done);
  EXPECT_EQ(Matched(), Alone(next));
  // A pass that goes before it ends is given up too.
  { TLogFilterPass dropped(first, FStore, FRows, true); }
  EXPECT_EQ(Matched(), Alone(next));
}

// Rows over a store of their own, with no capture and no clock: a second log beside the first.
TEST(Pipeline, RowsOverAStoreOfTheirOwn) {
  TMsgNotificationList one, two;
  Fill(one);
  two.Add(1.0, U("only"), kivWizard);
  TLogRows first(one), second(two);
  first.RebuildRows();
  second.RebuildRows();
  first.SetRegExFilter(U("b"));
  first.FilterMessages();
  EXPECT_EQ(first.Visible().VisibleCount(), 3);
  EXPECT_EQ(second.Visible().VisibleCount(), 1);
  EXPECT_EQ(second.CountsText(), U("Showing 1 of 1 Messages"));
  EXPECT_EQ(first.Expression().StatusText(), U("Filtering for \"b\" (3 messages)..."));
  EXPECT_EQ(second.Expression().StatusText(), U("No filtering in effect"));
  // Rows appended to it are told when they are announced, as the live log's clock would.
  second.AddViewItem(two.Add(2.0, U("more"), kivWizard));
  EXPECT_TRUE(second.HasPendingRows());
  second.AnnounceRows();
  EXPECT_EQ(second.ToldRows(), 2);
}

// What the painter draws for a row, without a pixel: its runs, each with its token's kind and
// its background (a match of the expression, an occurrence of the find, or the cell's own); its
// marks, highlight and repeats; and a long message cut near the limit asked for.
TEST(PaintSource, RunsBackgroundsAndMarks) {
  TMsgNotificationList store;
  TLogRows rows(store);
  store.Add(1.0, U("IOTAModuleNotifier(Unit1.pas).AfterSave = Name: Unit1"), kivModuleNotifier);
  store.Add(1.0, U("IOTAModuleNotifier(Unit1.pas).AfterSave = Name: Unit1"), kivModuleNotifier);
  store.Add(1.0, U("x").repeated(5000), kivModuleNotifier);
  rows.RebuildRows();
  rows.SetRegExFilter(U("aftersave|x"));
  rows.FilterMessages();
  rows.SetFoldRepeats(true);
  TLogFind find;
  find.SetText(U("unit1"));
  TLogHighlights highlights;
  highlights.SetRules({{U("Name"), 0x123456}});
  TLogPaintSource source(rows);
  source.SetFind(&find);
  source.SetHighlights(&highlights);
  rows.Bookmarks().Toggle({TRecordIndex(2)});
  // Each run: its text, its kind (I identifier, K keyword, S symbol, _ space, ? unknown) and its
  // background (the cell's, M a match, F the find's).
  auto runs = [&](TRecordIndex Record, qsizetype iLimit) {
    TLogPaintSource::TLine line;
    EXPECT_TRUE(source.Line(Record, iLimit, line));
    std::string out;
    for (const TLogPaintSource::TRun& r : line.FRuns) {
      if (!out.empty()) out.append(" ");
      out.append(line.FText.mid(r.FPos, r.FLength).toString().toStdString()).append(":");
      out.push_back("IKS_?"[r.FType]);
      if (r.FBack == TLogPaintSource::TBack::Match) out.append("M");
      if (r.FBack == TLogPaintSource::TBack::Found) out.append("F");
      EXPECT_LT(r.FToken, line.FTokens);
    }
    return out;
  };
  ASSERT_EQ(rows.Visible().VisibleCount(), 2);
  EXPECT_EQ(source.Record(TVisibleRow(0)), TRecordIndex(0));
  EXPECT_EQ(source.Repeats(TVisibleRow(0)), 2);
  EXPECT_EQ(source.Record(TVisibleRow(2)), TRecordIndex()) << "past the visible rows";
  EXPECT_EQ(runs(TRecordIndex(0), -1),
            "IOTAModuleNotifier:K (:S Unit1:IF .pas:I ):S .:S AfterSave:KM  :_ =:S  :_ Name:K ::S  :I Unit1:IF");
  // An occurrence within a matched token cuts it: the find's part on its own background.
  find.SetText(U("save"));
  EXPECT_EQ(runs(TRecordIndex(0), -1),
            "IOTAModuleNotifier:K (:S Unit1.pas:I ):S .:S After:KM Save:KF  :_ =:S  :_ Name:K ::S  Unit1:I");
  // Cut at a limit: the token there cut with it.
  source.SetFind(nullptr);
  EXPECT_EQ(runs(TRecordIndex(0), 10), "IOTAModule:K");
  EXPECT_FALSE(source.Bookmarked(TRecordIndex(0)));
  EXPECT_TRUE(source.Bookmarked(TRecordIndex(2)));
  EXPECT_EQ(source.Highlight(TRecordIndex(0)), 0x123456u);
  EXPECT_EQ(source.Highlight(TRecordIndex(2)), std::nullopt);
  // A long message is cut near the limit, and whole without one.
  TLogPaintSource::TLine line;
  ASSERT_TRUE(source.Line(TRecordIndex(2), 100, line));
  EXPECT_EQ(line.FLimit, 100);
  EXPECT_EQ(line.FText.size(), 100);
  ASSERT_TRUE(source.Line(TRecordIndex(2), -1, line));
  EXPECT_EQ(line.FLimit, -1);
  EXPECT_EQ(line.FText.size(), 5000);
  EXPECT_FALSE(source.Line(TRecordIndex(3), -1, line)) << "no such record";
}

}  // namespace
