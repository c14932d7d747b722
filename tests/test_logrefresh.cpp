// The status refresh's bound and the list's following, on an injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TrelLogRefresh.h"

namespace {
// Rows arrive at the given times (ms); the refresh runs whenever it is due, as a timer armed for
// DueAt would run it. Returns the refresh times; Waited gets, for each row, how long it waited.
std::vector<uint64_t> Stream(const std::vector<uint64_t>& rows, uint64_t iEnd,
                             std::vector<uint64_t>* Waited = nullptr) {
  TLogRefreshSchedule s;
  std::vector<uint64_t> refreshes;
  std::vector<uint64_t> waiting;
  size_t next = 0;
  for (uint64_t t = 1; t <= iEnd; ++t) {
    while (next < rows.size() && rows[next] == t) {
      s.RowsAdded(t);
      waiting.push_back(t);
      ++next;
    }
    if (s.IsDue(t)) {
      refreshes.push_back(t);
      for (uint64_t w : waiting)
        if (Waited) Waited->push_back(t - w);
      waiting.clear();
      s.Refreshed(t);
    }
  }
  EXPECT_TRUE(waiting.empty()) << "rows never refreshed";
  return refreshes;
}
}  // namespace

TEST(LogRefresh, AStreamIsRefreshedFourTimesASecondAndNoRowWaitsOver250ms) {
  // One row every 200 ms for 3 s: a timer that waited for a quiet spell would not refresh until it ends.
  std::vector<uint64_t> rows;
  for (uint64_t t = 1000; t < 4000; t += 200) rows.push_back(t);
  std::vector<uint64_t> waited;
  const std::vector<uint64_t> refreshes = Stream(rows, 5000, &waited);
  ASSERT_EQ(waited.size(), rows.size());
  for (uint64_t w : waited) EXPECT_LE(w, 250u);
  // 3 s of stream: one refresh every 250 ms (the last one 250 ms after the last row).
  EXPECT_GE(refreshes.size(), 11u);
  EXPECT_LE(refreshes.size(), 13u);
  for (size_t i = 1; i < refreshes.size(); ++i) EXPECT_GE(refreshes[i] - refreshes[i - 1], 200u);
}

TEST(LogRefresh, ABurstGivesOneRefreshAfterIt) {
  // Twenty rows within 100 ms after a quiet spell: one refresh, 234 ms after the first (a frame
  // before 250 ms, for the paint).
  std::vector<uint64_t> rows;
  for (uint64_t i = 0; i < 20; ++i) rows.push_back(1000 + i * 5);
  EXPECT_EQ(Stream(rows, 3000), std::vector<uint64_t>{1234});
  // Two bursts a second apart: one refresh each.
  std::vector<uint64_t> two = rows;
  for (uint64_t r : rows) two.push_back(r + 1000);
  EXPECT_EQ(Stream(two, 4000), (std::vector<uint64_t>{1234, 2234}));
}

// A row every millisecond: no row waits longer than one after a quiet spell, the first row after
// a refresh included, so that the paint after the refresh still shows it within 250 ms.
TEST(LogRefresh, AFastStreamLeavesAFrameForThePaint) {
  std::vector<uint64_t> rows;
  for (uint64_t t = 1000; t < 3000; ++t) rows.push_back(t);
  std::vector<uint64_t> waited;
  const std::vector<uint64_t> refreshes = Stream(rows, 4000, &waited);
  ASSERT_EQ(waited.size(), rows.size());
  EXPECT_EQ(*std::max_element(waited.begin(), waited.end()), TLogRefreshSchedule::iWait);
  EXPECT_EQ(TLogRefreshSchedule::iWait + TLogRefreshSchedule::iPaintAllowance, 250u);
  // About four a second: each 234 ms after the row that came just after the one before.
  ASSERT_GE(refreshes.size(), 2u);
  for (size_t i = 1; i + 1 < refreshes.size(); ++i) EXPECT_EQ(refreshes[i] - refreshes[i - 1], 235u);
}

TEST(LogRefresh, NothingPendingIsNeverDue) {
  TLogRefreshSchedule s;
  EXPECT_FALSE(s.Pending());
  EXPECT_EQ(s.DueAt(), 0u);
  EXPECT_FALSE(s.IsDue(100000));
  s.RowsAdded(500);
  s.RowsAdded(700);  // only the first waiting row counts
  EXPECT_EQ(s.DueAt(), 734u);
  EXPECT_FALSE(s.IsDue(733));
  EXPECT_TRUE(s.IsDue(734));
  s.Refreshed(760);
  EXPECT_FALSE(s.IsDue(100000));
}

namespace {
enum TStep { Press, Release, AwayFromNewest, BackToNewest, Cleared };
struct TFollowCase {
  const char* FName;
  std::vector<TStep> FSteps;
  bool FFollowing;
  bool FSaved;  // what the settings keep
};
}  // namespace

TEST(LogFollow, PausesAndResumesAsATailViewDoes) {
  const TFollowCase cases[] = {
      {"a first start follows", {}, true, false},
      {"the button pauses", {Press}, false, true},
      {"releasing it resumes", {Press, Release}, true, false},
      {"an older row picked pauses by itself, unsaved", {AwayFromNewest}, false, false},
      {"back at the last row resumes", {AwayFromNewest, BackToNewest}, true, false},
      {"the last row resumes a pause asked for", {Press, BackToNewest}, true, false},
      {"moving within the old rows stays paused", {Press, AwayFromNewest}, false, true},
      {"releasing the button comes back from away", {AwayFromNewest, Release}, true, false},
      {"clearing the rows ends an unasked pause", {AwayFromNewest, Cleared}, true, false},
      {"clearing keeps the pause asked for", {Press, Cleared}, false, true},
  };
  for (const TFollowCase& c : cases) {
    SCOPED_TRACE(c.FName);
    TLogFollow f;
    for (TStep s : c.FSteps) {
      switch (s) {
        case Press: f.SetPaused(true); break;
        case Release: f.SetPaused(false); break;
        case AwayFromNewest: f.UserMoved(false); break;
        case BackToNewest: f.UserMoved(true); break;
        case Cleared: f.RowsCleared(); break;
      }
    }
    EXPECT_EQ(f.Following(), c.FFollowing);
    EXPECT_EQ(f.Paused(), !c.FFollowing);
    EXPECT_EQ(f.PausedByUser(), c.FSaved);
  }
}
