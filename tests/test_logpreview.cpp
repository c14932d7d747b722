// The first screen of a key press's filter pass, without a window: the matches found around the
// list's place are a run of the pass's own result, the rows tell them between the begin and the
// end of the change, and the result is the same as a pass without a place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "TestRows.h"
#include "TrelLogPreview.h"
#include "TrelLogRows.h"
#include "TrelRegExFilter.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

std::chrono::steady_clock::time_point Later() { return std::chrono::steady_clock::now() + std::chrono::seconds(60); }

// A store whose record i says "line i" and, every iEvery-th, "AfterSave".
struct TStore {
  explicit TStore(int iCount, int iEvery) {
    for (int i = 0; i < iCount; ++i) {
      FList.Add(1.0,
                i % iEvery == 0 ? QString::fromLatin1("AfterSave %1").arg(i) : QString::fromLatin1("line %1").arg(i),
                kivModuleNotifier);
      FRows.push_back(i);
    }
  }
  TMsgNotificationList FList;
  std::vector<int32_t> FRows;
};

// The matches found around a place are the pass's own, a run of them without a gap: as many as
// asked for on each side of the place, or all of them to that end of the rows.
TEST(PreviewRows, ARunOfThePassAroundThePlace) {
  const TStore s(20000, 7);
  const TRegExFilterEngine engine(U("aftersave"));
  const std::vector<int32_t> all = MatchStoreRows(engine, s.FList, s.FRows, 1).FMatched;
  using A = TLogPreviewPlace::TAt;
  struct {
    const char* name;
    A at;
    int record, before, after;
  } cases[] = {
      {"from the first row", A::Start, -1, 0, 50},
      {"from the first row, further down", A::Start, -1, 0, 900},
      {"to the last row", A::End, -1, 50, 0},
      {"around a match", A::Record, 7000, 10, 40},
      {"around a row that does not match", A::Record, 7003, 10, 40},
      {"near the first row: all before it", A::Record, 30, 10, 40},
      {"near the last row: all after it", A::Record, 19990, 10, 40},
      {"more than there are", A::Start, -1, 0, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLogPreviewPlace place;
    place.FAt = c.at;
    place.FRecord = TRecordIndex(c.record);
    place.FBefore = c.before;
    place.FAfter = c.after;
    TLogPreviewRows found;
    ASSERT_TRUE(FindPreviewRows(engine, s.FList, s.FRows, place, Later(), found));
    ASSERT_FALSE(found.FRows.empty());
    // A run of the pass's result.
    const auto first = std::find(all.begin(), all.end(), found.FRows.front());
    ASSERT_NE(first, all.end());
    ASSERT_LE(size_t(all.end() - first), all.size());
    EXPECT_TRUE(std::equal(found.FRows.begin(), found.FRows.end(), first));
    if (found.FFromStart) {
      EXPECT_EQ(found.FRows.front(), all.front());
    }
    if (found.FToEnd) {
      EXPECT_EQ(found.FRows.back(), all.back());
    }
    // Enough on each side of the place, or all there are.
    const auto at = c.at == A::Start ? -1 : c.at == A::End ? int32_t(s.FRows.size()) - 1 : c.record;
    const auto before = std::count_if(found.FRows.begin(), found.FRows.end(), [&](int32_t r) { return r <= at; });
    const auto after = int64_t(found.FRows.size()) - before;
    EXPECT_TRUE(before >= c.before || found.FFromStart) << before;
    EXPECT_TRUE(after >= c.after || found.FToEnd) << after;
    if (found.FFromStart && found.FToEnd) {
      EXPECT_EQ(found.FRows, all);
    }
  }
}

// Matches too sparse to find among the rows near the place, an expression that fails on a row
// there, or the search's time past: nothing is shown before the pass ends.
TEST(PreviewRows, NoneWhenTheyAreFarOrAMatchFails) {
  const TStore sparse(200000, 150000);
  TLogPreviewPlace place;
  place.FAt = TLogPreviewPlace::TAt::End;
  place.FBefore = 2;
  TLogPreviewRows found;
  EXPECT_FALSE(FindPreviewRows(TRegExFilterEngine(U("aftersave")), sparse.FList, sparse.FRows, place, Later(), found));
  EXPECT_FALSE(FindPreviewRows(TRegExFilterEngine(U("aftersave")), sparse.FList, sparse.FRows, place,
                               std::chrono::steady_clock::now() - std::chrono::seconds(1), found));
  TStore failing(1000, 3);
  failing.FList.Add(1.0, QString(5000, QLatin1Char('a')) + U("b"), kivModuleNotifier);
  failing.FRows.push_back(1000);
  EXPECT_FALSE(FindPreviewRows(TRegExFilterEngine(U("(a+)+$")), failing.FList, failing.FRows, place, Later(), found));
  // Where they are near, the same search finds them.
  EXPECT_TRUE(FindPreviewRows(TRegExFilterEngine(U("aftersave")), failing.FList, failing.FRows, place, Later(), found));
}

// An expression narrows another when each of its literal alternatives holds one of the other's.
TEST(PreviewRows, WhichExpressionsOnlyNarrow) {
  struct {
    const char *narrower, *wider;
    bool narrowed;
  } cases[] = {
      {"AfterSave", "AfterSav", true},
      {"AfterSav", "AfterSave", false},
      {"AFTERSAVE", "aftersav", true},
      {"ab|cb", "b", true},
      {"ab|cd", "b", false},
      {"b", "ab|b", true},
      {"a.c", "a", false},
      {"abc", "a.", false},
      {"Save\\.", "Save", true},
      {"zzz", "(", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.narrower) + " after " + c.wider);
    const TRegExFilterEngine narrower(U(c.narrower));
    try {
      const TRegExFilterEngine wider(U(c.wider));
      EXPECT_EQ(MatchesNarrowed(narrower, wider), c.narrowed);
    } catch (const ERegularExpressionError&) {
      EXPECT_FALSE(c.narrowed);
    }
  }
}

// What the rows tell their listeners, and the visible rows at each step.
struct TPreviewSeen : TLogRows::IListener {
  explicit TPreviewSeen(TLogRows& Rows) : FRows(Rows) { FRows.AddListener(this); }
  ~TPreviewSeen() { FRows.RemoveListener(this); }
  void BeginRowsChange() override { FEvents += "begin "; }
  void RowsPreviewed() override {
    FEvents += "preview ";
    EXPECT_TRUE(FRows.Visible().ShowingFirstScreen());
    FShown.clear();
    for (int v = 0; v < FRows.Visible().VisibleCount(); ++v)
      FShown.push_back(FRows.Visible().RecordOf(TVisibleRow(v)).Value());
    EXPECT_EQ(FRows.ToldRows(), FRows.Visible().VisibleCount());
  }
  void EndRowsChange() override {
    FEvents += "end ";
    EXPECT_FALSE(FRows.Visible().ShowingFirstScreen());
  }
  std::string Take() { return std::exchange(FEvents, std::string()); }
  TLogRows& FRows;
  std::string FEvents;
  std::vector<int32_t> FShown;
};

class PreviewedPass : public ::testing::Test {
 protected:
  // Two lists of the same records, one filtered with a place and one without.
  void Fill(int iCount, int iEvery) {
    for (TLogRows* rows : {&FWith, &FWithout}) {
      for (int i = 0; i < iCount; ++i)
        rows->MessageList().Add(
            1.0,
            i % iEvery == 0 ? QString::fromLatin1("AfterSave %1").arg(i) : QString::fromLatin1("BeforeSave %1").arg(i),
            kivModuleNotifier);
      rows->RebuildRows();
    }
  }
  void Key(QChar k, const TLogPreviewPlace& Place) {
    QChar a = k, b = k;
    FWith.KeyPress(a, &Place);
    FWithout.KeyPress(b);
  }
  std::vector<int32_t> Visible(const TLogRows& Rows) const {
    std::vector<int32_t> out;
    for (int v = 0; v < Rows.Visible().VisibleCount(); ++v)
      out.push_back(Rows.Visible().RecordOf(TVisibleRow(v)).Value());
    return out;
  }
  TFakeTick FTick;
  // Rows over stores of their own, with no capture and no clock.
  TMsgNotificationList FStoreWith, FStoreWithout;
  TLogRows FWith{FStoreWith}, FWithout{FStoreWithout};
};

// Typing a word and changing it: at each key whose pass can show its first screen, the rows tell
// it between the begin and the end of the change, a run of the result around the place; the
// result, the status text and the rows kept are those of the pass without a place.
TEST_F(PreviewedPass, ShowsARunOfTheResultAndEndsAsWithout) {
  Fill(70000, 5);
  TPreviewSeen seen(FWith);
  TLogPreviewPlace end;
  end.FAt = TLogPreviewPlace::TAt::End;
  end.FBefore = 60;
  TLogPreviewPlace middle;
  middle.FAt = TLogPreviewPlace::TAt::Record;
  middle.FRecord = TRecordIndex(35001);
  middle.FBefore = 30;
  middle.FAfter = 60;
  struct {
    const char* name;
    QChar key;
    const TLogPreviewPlace& place;
    const char* events;
  } steps[] = {
      // Every row visible before: the end of the list stays its end.
      {"a first letter at the end", QLatin1Char('A'), end, "begin preview end "},
      // Fewer rows visible after, as a longer word: the end stays too.
      {"the word grows", QLatin1Char('f'), end, "begin preview end "},
      // More rows may be visible after: where the end goes depends on all of them.
      {"a letter taken back at the end", QChar(0x08), end, "begin end "},
      {"a letter in the middle", QLatin1Char('f'), middle, "begin preview end "},
      {"a letter taken back in the middle", QChar(0x08), middle, "begin preview end "},
      {"an alternative that matches more", QLatin1Char('|'), end, "begin end "},
      {"an expression in error", QLatin1Char('('), end, ""},
      // The pass has nothing to match when the expression is gone.
      {"Escape", QChar(0x1B), end, "begin end "},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    Key(s.key, s.place);
    EXPECT_EQ(seen.Take(), s.events);
    EXPECT_EQ(Visible(FWith), Visible(FWithout));
    EXPECT_EQ(FWith.Expression().StatusText(), FWithout.Expression().StatusText());
    EXPECT_FALSE(FWith.Visible().ShowingFirstScreen());
    if (std::string(s.events).find("preview") == std::string::npos) continue;
    const std::vector<int32_t> all = Visible(FWith);
    ASSERT_FALSE(seen.FShown.empty());
    const auto first = std::find(all.begin(), all.end(), seen.FShown.front());
    ASSERT_NE(first, all.end());
    ASSERT_LE(seen.FShown.size(), size_t(all.end() - first));
    EXPECT_TRUE(std::equal(seen.FShown.begin(), seen.FShown.end(), first));
    if (&s.place == &end) {
      EXPECT_EQ(seen.FShown.back(), all.back());
    }
  }
}

// A pass that fails on a row: the rows before it take their new visibility and the others keep
// theirs, the first screen shown or not.
TEST_F(PreviewedPass, AFailingPassKeepsTheRowsItDidNotReach) {
  for (TLogRows* rows : {&FWith, &FWithout}) {
    rows->MessageList().Add(1.0, QString(20000, QLatin1Char('a')) + U("b"), kivModuleNotifier);
    for (int i = 0; i < 70000; ++i) rows->MessageList().Add(1.0, i % 3 ? U("xa") : U("yb"), kivModuleNotifier);
    rows->RebuildRows();
  }
  TPreviewSeen seen(FWith);
  TLogPreviewPlace middle;
  middle.FAt = TLogPreviewPlace::TAt::Record;
  middle.FRecord = TRecordIndex(35001);
  middle.FBefore = 30;
  middle.FAfter = 60;
  for (const char* k : {"(", "a", "+", ")", "+", "$"}) {
    SCOPED_TRACE(k);
    Key(QLatin1Char(*k), middle);
    EXPECT_EQ(Visible(FWith), Visible(FWithout));
    EXPECT_EQ(FWith.Expression().StatusText(), FWithout.Expression().StatusText());
  }
  // The last pass showed its first screen before it failed.
  EXPECT_EQ(seen.Take().substr(0, 12), "begin previe");
  EXPECT_EQ(FWith.Expression().Text(), U("(a+)+$"));
  EXPECT_TRUE(FWith.Expression().StatusText().startsWith(U("((a+)+$) ")))
      << FWith.Expression().StatusText().toStdString();
}

// A list too short to need it, or folded repeats: no first screen, the same result.
TEST_F(PreviewedPass, NoneForShortListsOrFoldedRepeats) {
  TLogPreviewPlace start;
  start.FAfter = 60;
  for (int count : {1000, 70000}) {
    SCOPED_TRACE(count);
    Fill(count, 5);
    if (count > 1000)
      for (TLogRows* rows : {&FWith, &FWithout}) rows->SetFoldRepeats(true);
    TPreviewSeen seen(FWith);
    Key(QLatin1Char('A'), start);
    EXPECT_EQ(seen.Take(), "begin end ");
    EXPECT_EQ(Visible(FWith), Visible(FWithout));
    Key(QChar(0x1B), start);
  }
}

}  // namespace
