// The timeline without a window: its counts by category and time bucket, at every resolution a view
// asks for, against a count of the records themselves; the counts kept up as rows are appended (in
// order, far later, earlier than the others) against counts built anew; after Clear and Undo Clear;
// under an expression, hidden kinds and a time range; the pairs of the Durations lane and how they
// stack; and the view's fit, zoom and following.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <random>
#include <vector>

#include "TestRows.h"
#include "TrelLiveLog.h"
#include "TrelLogRows.h"
#include "TrelLogTimeRange.h"
#include "TrelLogTimelineCounts.h"
#include "TrelLogTimelineView.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
constexpr double dStart = 46000.375;  // a morning
constexpr double dMs = 1.0 / 86400000.0;

const char* const strBegin = "IOTACompileNotifier.ProjectCompileStarted = Project: P.dproj, Mode: cmOTAMake";
const char* const strEnd = "IOTACompileNotifier.ProjectCompileFinished = Project: P.dproj, Result: crOTASucceeded";

// The records the counts should hold: the matched rows, each with its millisecond and category.
struct TDirect {
  std::vector<int64_t> FMs;
  std::vector<int> FCategory;
};
TDirect Direct(const TLogRows& Rows) {
  TDirect d;
  const TLogVisibleRows& v = Rows.Visible();
  for (int32_t m = 0; m < v.MatchedCount(); ++m) {
    const TRecordIndex r = v.RecordOf(TMatchedRow(m));
    d.FMs.push_back(TimelineMs(Rows.MessageList().DateTime(r)));
    d.FCategory.push_back(int(Rows.MessageList().NotificationType(r)));
  }
  return d;
}
TLogTimelineCounts::TLaneCounts DirectIn(const TDirect& d, int64_t iFrom, int64_t iTo) {
  TLogTimelineCounts::TLaneCounts out{};
  for (size_t i = 0; i < d.FMs.size(); ++i)
    if (d.FMs[i] >= iFrom && d.FMs[i] <= iTo) ++out[size_t(d.FCategory[i])];
  return out;
}

// A log of a few hours: bursts (many records in one millisecond), quiet stretches, every category,
// a compile every so often.
class Timeline : public ::testing::Test {
 protected:
  TRecordIndex Add(double dAtMs, TTrelIDENotification eCategory, const QString& strMessage) {
    return FStore.Add(dStart + dAtMs * dMs, strMessage, eCategory);
  }
  void Fill(int iRecords, uint32_t iSeed) {
    std::mt19937 rng(iSeed);
    double at = 0;
    for (int i = 0; i < iRecords; ++i) {
      const unsigned r = rng() % 100;
      at += r < 60 ? 0 : r < 95 ? double(rng() % 400) : double(rng() % 120000);
      const auto c = TTrelIDENotification(rng() % iNotificationCount);
      Add(at, c,
          i % 37 == 0   ? U(strBegin)
          : i % 37 == 5 ? U(strEnd)
                        : QStringLiteral("K%1.Call = N: %2").arg(i % 7).arg(i));
      FLastAt = at;
    }
  }
  // Appends a record as the live log would: a row when its category is shown.
  void Append(double dAtMs, TTrelIDENotification eCategory, const QString& strMessage) {
    const TRecordIndex r = Add(dAtMs, eCategory, strMessage);
    if (FRows.MessageFilter().Contains(eCategory) && FRows.TimeRange().Contains(FStore.DateTime(r)))
      FRows.AddViewItem(r);
  }
  // The counts agree with the records at every range tried, and with counts built anew.
  void ExpectExact(const TLogTimelineCounts& Counts, const char* strWhen) {
    const TDirect d = Direct(FRows);
    ASSERT_EQ(Counts.Records(), int64_t(d.FMs.size())) << strWhen;
    if (d.FMs.empty()) return;
    const int64_t first = *std::min_element(d.FMs.begin(), d.FMs.end());
    const int64_t last = *std::max_element(d.FMs.begin(), d.FMs.end());
    EXPECT_EQ(Counts.FirstMs(), first) << strWhen;
    EXPECT_EQ(Counts.LastMs(), last) << strWhen;
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i) {
      int64_t a = first - 5 + int64_t(rng() % uint64_t(last - first + 10));
      int64_t b = i % 3 == 0 ? a + int64_t(rng() % 50) : first - 5 + int64_t(rng() % uint64_t(last - first + 10));
      if (a > b) std::swap(a, b);
      ASSERT_EQ(Counts.CountsIn(a, b), DirectIn(d, a, b)) << strWhen << ": " << a - first << ".." << b - first;
    }
    TLogTimelineCounts fresh;
    fresh.Update(FRows);
    EXPECT_EQ(Counts.Pairs().Count(), fresh.Pairs().Count()) << strWhen;
    EXPECT_EQ(Counts.Pairs().CountIn(first, last), fresh.Pairs().Count()) << strWhen;
    for (const double t : {double(first), double(last), (first + last) / 2.0})
      EXPECT_EQ(Counts.Nearest(t), fresh.Nearest(t)) << strWhen;
  }

  TMsgNotificationList FStore;
  TLogRows FRows{FStore};
  double FLastAt = 0;
};

TEST_F(Timeline, ColumnsAtEveryResolutionAgreeWithACountOfTheRecords) {
  Fill(20000, 1);
  FRows.RebuildRows();
  TLogTimelineCounts counts;
  counts.Update(FRows);
  const TDirect d = Direct(FRows);
  const TLogTimeGrid grid = counts.Grid();
  // A few hours in at most 4,096 buckets: a bucket is more than a millisecond.
  ASSERT_GT(grid.FShift, 0);
  const double w = double(grid.Width());
  constexpr int iWidth = 300;
  struct TResolution {
    const char* FName;
    double FPixel;  // ms a column
    double FFrom;   // ms after the grid's origin
  };
  const TResolution cases[] = {
      {"a bucket a column", w, 40 * w},
      {"two buckets a column", 2 * w, 3 * w},
      {"seven buckets a column", 7 * w, 0},
      {"the whole log in view", 64 * w, -100 * w},
      {"a third of a bucket a column (from the records)", w / 3, 1000 * w + 17},
      {"a millisecond a column (from the records)", 1, double(counts.LastMs() - grid.FOrigin) - 200},
  };
  for (const TResolution& r : cases) {
    const double from = double(grid.FOrigin) + r.FFrom, to = from + r.FPixel * iWidth;
    TLogTimelineCounts::TColumns columns;
    counts.Columns(from, to, iWidth, columns);
    EXPECT_EQ(columns.FFromRecords, r.FPixel < w) << r.FName;
    std::array<std::vector<uint32_t>, iNotificationCount> want;
    for (auto& lane : want) lane.assign(iWidth, 0);
    for (size_t i = 0; i < d.FMs.size(); ++i) {
      const double t = double(d.FMs[i]);
      if (t < from || t >= to) continue;
      ++want[size_t(d.FCategory[i])][size_t((t - from) / r.FPixel)];
    }
    for (int c = 0; c < iNotificationCount; ++c) {
      std::vector<uint32_t> got = columns.FLanes[size_t(c)];
      if (got.empty()) got.assign(iWidth, 0);
      EXPECT_EQ(got, want[size_t(c)]) << r.FName << ", category " << c;
    }
  }
  ExpectExact(counts, "built");
}

TEST_F(Timeline, AppendedRowsKeepTheCountsAsABuildMakesThem) {
  Fill(3000, 2);
  FRows.RebuildRows();
  TLogTimelineCounts counts;
  counts.Update(FRows);
  ExpectExact(counts, "built");
  // In order: a compile, and lines in its burst.
  Append(FLastAt + 10, kivCompileNotifier, U(strBegin));
  for (int i = 0; i < 50; ++i)
    Append(FLastAt + 10 + i % 3, TTrelIDENotification(i % 12), QStringLiteral("L = %1").arg(i));
  Append(FLastAt + 900, kivCompileNotifier, U(strEnd));
  counts.Update(FRows);
  ExpectExact(counts, "appended in order");
  // A compile still open, drawn to the newest record: the one running (the begins left open
  // before it, overtaken, run no more).
  Append(FLastAt + 1000, kivCompileNotifier, U(strBegin));
  Append(FLastAt + 1500, kivEditorNotifier, U("E = 1"));
  counts.Update(FRows);
  ExpectExact(counts, "a pair open");
  ASSERT_EQ(counts.Pairs().OpenPairs().size(), 1u);
  EXPECT_EQ(counts.Pairs().OpenPairs().back().FEnd, counts.LastMs());
  // Ten days later: the grid widens.
  const int shift = counts.Grid().FShift;
  Append(FLastAt + 864e6, kivCompileNotifier, U(strEnd));
  counts.Update(FRows);
  EXPECT_GT(counts.Grid().FShift, shift);
  EXPECT_EQ(counts.Pairs().OpenPairs().size(), 0u);
  ExpectExact(counts, "ten days later");
  // The clock set back: earlier than the newest, and earlier than the first of all.
  Append(FLastAt + 5000, kivDebuggerNotifier, U("D = 1"));
  Append(FLastAt + 5000, kivDebuggerNotifier, U("D = 2"));
  counts.Update(FRows);
  ExpectExact(counts, "set back");
  Append(-86400000.0, kivWizard, U("W = 1"));
  counts.Update(FRows);
  ExpectExact(counts, "before the first");
  Append(FLastAt + 864e6 + 1, kivWizard, U("W = 2"));
  counts.Update(FRows);
  ExpectExact(counts, "forward again");
}

TEST(TimelineLive, ClearAndUndoClear) {
  double now = dStart;
  TRestore<double (*)()> clock{TLiveLog::NowFunction, nullptr};
  static double* gNow = nullptr;
  gNow = &now;
  TLiveLog::NowFunction = [] { return *gNow += 7 * dMs; };
  TLiveLog log;
  for (int i = 0; i < 200; ++i)
    log.AddNotification(TTrelIDENotification(i % 12), i % 20 == 0 ? U(strBegin) : i % 20 == 9 ? U(strEnd) : U("X"));
  TLogTimelineCounts counts;
  counts.Update(log.Rows());
  const auto before = counts.CountsIn(counts.FirstMs(), counts.LastMs());
  const int64_t pairs = counts.Pairs().Count();
  EXPECT_EQ(counts.Records(), 200);
  EXPECT_EQ(pairs, 10);
  log.Clear();
  counts.Update(log.Rows());
  EXPECT_TRUE(counts.IsEmpty());
  EXPECT_EQ(counts.Pairs().Count(), 0);
  log.AddNotification(kivWizard, U("after"));
  ASSERT_TRUE(log.UndoClear());
  counts.Update(log.Rows());
  EXPECT_EQ(counts.Records(), 201);
  auto after = before;
  ++after[kivWizard];
  EXPECT_EQ(counts.CountsIn(counts.FirstMs(), counts.LastMs()), after);
  EXPECT_EQ(counts.Pairs().Count(), pairs);
  // A time range kept: the lines still to come outside it get no row, and are not drawn.
  const TLogRows& rows = log.Rows();
  log.Rows().SetTimeRange(TLogTimeRange(rows.MessageList().DateTime(TRecordIndex(10)), now));
  const int kept = rows.Visible().RowCount();
  EXPECT_EQ(kept, 191);
  log.AddNotification(kivWizard, U("later"));
  EXPECT_EQ(rows.Visible().RowCount(), kept);
  counts.Update(rows);
  EXPECT_EQ(counts.Records(), kept);
}

TEST_F(Timeline, OnlyTheRowsTheFiltersLeaveAreCounted) {
  Fill(4000, 3);
  FRows.RebuildRows();
  TLogTimelineCounts counts;
  // The expression: the pairs whose two rows it keeps, and their rows.
  FRows.SetRegExFilter(U("Compile|K3"));
  FRows.FilterMessages();
  counts.Update(FRows);
  ExpectExact(counts, "an expression");
  EXPECT_GT(counts.Pairs().Count(), 0);
  // An expression that keeps only the begins: no pair that has ended is drawn, the one still open is.
  FRows.SetRegExFilter(U("Started"));
  FRows.FilterMessages();
  counts.Update(FRows);
  EXPECT_EQ(counts.Pairs().Count(), 1);
  EXPECT_EQ(counts.Pairs().OpenPairs().size(), 1u);
  // Hidden kinds, then a time range kept: fewer rows, the expression kept.
  FRows.SetRegExFilter(QString());
  FRows.FilterMessages();
  FRows.HideKind(U("K2.Call"));
  counts.Update(FRows);
  ExpectExact(counts, "a kind hidden");
  const double from = FStore.DateTime(TRecordIndex(1000)), to = FStore.DateTime(TRecordIndex(2000));
  FRows.SetRegExFilter(U("K"));
  FRows.FilterMessages();
  ASSERT_TRUE(FRows.SetTimeRange(TLogTimeRange(to, from)));
  EXPECT_EQ(FRows.Expression().Text(), U("K"));
  counts.Update(FRows);
  ExpectExact(counts, "a time range");
  EXPECT_GE(counts.FirstMs(), TimelineMs(from));
  EXPECT_LE(counts.LastMs(), TimelineMs(to));
  // A session picked as well: the rows of both, and the range's again once all sessions show.
  const double sessionFrom = FStore.DateTime(TRecordIndex(500)), sessionTo = FStore.DateTime(TRecordIndex(1500));
  FRows.ShowSession(TLogTimeSpan{sessionFrom, sessionTo});
  counts.Update(FRows);
  ExpectExact(counts, "a session picked in a time range");
  EXPECT_LT(counts.LastMs(), TimelineMs(sessionTo));
  FRows.ShowSession(TLogTimeSpan());
  counts.Update(FRows);
  ExpectExact(counts, "every session again");
  EXPECT_GT(counts.LastMs(), TimelineMs(sessionTo));
  EXPECT_TRUE(FRows.SetTimeRange(TLogTimeRange()));
  EXPECT_FALSE(FRows.SetTimeRange(TLogTimeRange()));
  counts.Update(FRows);
  ExpectExact(counts, "every time again");
}

TEST(TimelinePairs, LongPairsStackOnFourLevelsAndTheRestAreCounted) {
  TLogTimelinePairs pairs;
  pairs.Reset(TLogTimeGrid{0, 0});
  std::vector<TLogTimelinePair> closed;
  // Six long pairs over one another, two apart from them, and many a millisecond long in one place.
  for (int i = 0; i < 6; ++i)
    closed.push_back({100 + i, 900, TRecordIndex(i), TRecordIndex(100 + i), kivCompileNotifier});
  closed.push_back({950, 990, TRecordIndex(10), TRecordIndex(11), kivDebuggerNotifier});
  for (int i = 0; i < 7; ++i) closed.push_back({500, 501, TRecordIndex(20 + i), TRecordIndex(40 + i), kivIDENotifier});
  pairs.Build(closed);
  pairs.SetOpen({{995, 1000, TRecordIndex(60), TRecordIndex(), kivProjectNotifier}});
  EXPECT_EQ(pairs.Count(), 15);
  EXPECT_EQ(pairs.CountIn(0, 99), 0);
  EXPECT_EQ(pairs.CountIn(0, 100), 1);
  EXPECT_EQ(pairs.CountIn(899, 899), 6);
  EXPECT_EQ(pairs.CountIn(991, 994), 0);
  EXPECT_EQ(pairs.CountIn(991, 995), 1);
  // 100 columns of 10 ms: the six stack on four levels and two are more at their begin; the short
  // ones fill no level there (the long ones hold them all) and are counted too.
  TLogTimelinePairs::TLayout layout;
  pairs.Layout(0, 1000, 100, layout);
  int onLevel[TLogTimelinePairs::iLevels] = {};
  for (const auto& b : layout.FBars) ++onLevel[b.FLevel];
  EXPECT_EQ(layout.FBars.size(), 6u);  // four long, the debug session, the open one
  EXPECT_EQ(onLevel[0], 2);
  EXPECT_EQ(onLevel[1], 2);
  const std::vector<std::pair<int, int64_t>> more = {{10, 2}, {50, 7}};
  EXPECT_EQ(layout.FMore, more);
  for (const auto& b : layout.FBars) {
    if (b.FPair.Open()) {
      EXPECT_EQ(b.FTo, 99);
    } else if (b.FPair.FCategory == kivCompileNotifier) {
      EXPECT_EQ(b.FTo, 90);
    }
  }
  // Zoomed in, the long ones still hold every level there.
  pairs.Layout(495, 505, 100, layout);
  EXPECT_EQ(layout.FBars.size(), 4u);
  EXPECT_EQ(layout.FMore, (std::vector<std::pair<int, int64_t>>{{0, 2}, {50, 7}}));
  // Alone, the short ones are each a bar when zoomed in, four stacked and the rest more.
  TLogTimelinePairs shortOnes;
  shortOnes.Reset(TLogTimeGrid{0, 0});
  shortOnes.Build(std::vector<TLogTimelinePair>(closed.end() - 7, closed.end()));
  shortOnes.Layout(495, 505, 100, layout);
  ASSERT_EQ(layout.FBars.size(), 4u);
  for (int l = 0; l < TLogTimelinePairs::iLevels; ++l) {
    EXPECT_EQ(layout.FBars[size_t(l)].FLevel, l);
    EXPECT_EQ(layout.FBars[size_t(l)].FFrom, 50);
    EXPECT_EQ(layout.FBars[size_t(l)].FTo, 60);
  }
  EXPECT_EQ(layout.FMore, (std::vector<std::pair<int, int64_t>>{{50, 3}}));
}

TEST(TimelinePairs, BeginsNeverEndedStackOnceAndTheRestAreCountedAtTheirBegins) {
  // Many begins no end came for (given out of order, as a clock set back leaves them), ten every
  // 10 ms from 100 ms, all open to the newest record at 1000 ms; and a closed pair before them that
  // ends at 300 ms, freeing its level for a later open one.
  TLogTimelinePairs pairs;
  pairs.Reset(TLogTimeGrid{0, 0});
  pairs.Build({{50, 300, TRecordIndex(900), TRecordIndex(901), kivDebuggerNotifier}});
  std::vector<TLogTimelinePair> open;
  for (int i = 899; i >= 0; --i)
    open.push_back({100 + 10 * (i / 10), 1000, TRecordIndex(i), TRecordIndex(), kivIDENotifier});
  pairs.SetOpen(open);
  EXPECT_EQ(pairs.CountIn(0, 49), 0);
  EXPECT_EQ(pairs.CountIn(0, 100), 11);
  EXPECT_EQ(pairs.CountIn(990, 2000), 900);
  TLogTimelinePairs::TLayout layout;
  pairs.Layout(0, 1000, 100, layout);
  // The closed one and the first three open ones take the four levels; the next open one to find
  // a level is at 310 ms, where the closed one's is free again; every other is more at its begin.
  ASSERT_EQ(layout.FBars.size(), 5u);
  EXPECT_EQ(layout.FBars[0].FPair.FCategory, kivDebuggerNotifier);
  for (size_t b = 1; b < 5; ++b) {
    EXPECT_TRUE(layout.FBars[b].FPair.Open());
    EXPECT_EQ(layout.FBars[b].FTo, 99);
  }
  EXPECT_EQ(layout.FBars[4].FFrom, 31);
  EXPECT_EQ(layout.FBars[4].FLevel, 0);
  std::vector<std::pair<int, int64_t>> more;
  for (int x = 10; x < 100; ++x) more.emplace_back(x, x == 10 ? 7 : x == 31 ? 9 : 10);
  EXPECT_EQ(layout.FMore, more);
}

TEST(TimelineView, FitZoomAndFollowing) {
  TLogTimelineView view;
  view.Fit(10000, 110000);
  EXPECT_TRUE(view.Fitted());
  EXPECT_DOUBLE_EQ(view.Span(), 106000);
  EXPECT_LT(view.FirstMs(), 10000);
  EXPECT_GT(view.LastMs(), 110000);
  // A record alone: a second around it.
  view.Fit(5000, 5000);
  EXPECT_DOUBLE_EQ(view.From(), 5000 - 530);
  // Zoomed by 2 around a quarter of the axis: that time stays where it was.
  view.Fit(10000, 110000);
  const double quarter = view.TimeAt(0.25);
  view.Zoom(2, 0.25);
  EXPECT_FALSE(view.Fitted());
  EXPECT_DOUBLE_EQ(view.Span(), 53000);
  EXPECT_DOUBLE_EQ(view.TimeAt(0.25), quarter);
  // While following, the newest stays in view; while paused the view stays.
  const double from = view.From();
  view.RecordsChanged(10000, 100000, false);
  EXPECT_DOUBLE_EQ(view.From(), from);
  view.RecordsChanged(10000, 200000, true);
  EXPECT_GT(view.To(), 200000);
  EXPECT_DOUBLE_EQ(view.Span(), 53000);
  // Fitted again, it follows every record while following, and stays while paused unless it shows
  // none of them.
  view.Fit(10000, 200000);
  const double fittedTo = view.To();
  view.RecordsChanged(10000, 300000, false);
  EXPECT_DOUBLE_EQ(view.To(), fittedTo);
  EXPECT_TRUE(view.Fitted());
  view.RecordsChanged(10000, 300000, true);
  EXPECT_GT(view.To(), 300000);
  EXPECT_LT(view.From(), 10000);
  view.RecordsChanged(500000, 600000, false);
  EXPECT_LT(view.From(), 500000);
  EXPECT_GT(view.To(), 600000);
  view.Fit(10000, 300000);
  // No narrower than the least span, no wider than a few fits.
  for (int i = 0; i < 40; ++i) view.Zoom(2, 0.5);
  EXPECT_DOUBLE_EQ(view.Span(), TLogTimelineView::dMinSpan);
  for (int i = 0; i < 80; ++i) view.Zoom(0.5, 0.5);
  EXPECT_LE(view.Span(), 290000 * 1.06 * TLogTimelineView::dMaxWidening + 1);
}

TEST(TimelineAxis, ReadableSteps) {
  // Label widths as a small font gives them: a tick's label at least that far from the next.
  const auto width = [](double dStep) { return dStep < 1000 ? 80 : dStep < 60000 ? 55 : 35; };
  struct TCase {
    const char* FName;
    double FSpan;
    const char* FFirstLabel;  // as a whole
  } cases[] = {
      {"milliseconds", 400, "09:00:00\\.000"},
      {"seconds", 60000, "09:00:00"},
      {"minutes", 3600000, "09:00"},
      {"hours", 86400000, "(09|1\\d):00"},
      {"days", 30 * 86400000.0, "\\w+ \\d\\d/\\w+"},
  };
  const double from = 46447.375 * 86400000.0;  // Monday 1 March 2027, 09:00
  for (const TCase& c : cases) {
    const std::vector<TLogTimelineTick> ticks = TimelineTicks(from, from + c.FSpan, c.FSpan / 1000, width);
    ASSERT_GE(ticks.size(), 3u) << c.FName;
    EXPECT_LE(ticks.size(), 40u) << c.FName;
    EXPECT_TRUE(
        QRegularExpression(QRegularExpression::anchoredPattern(U(c.FFirstLabel))).match(ticks[0].FLabel).hasMatch())
        << c.FName << ": " << ticks[0].FLabel.toStdString();
    EXPECT_GE((ticks[1].FMs - ticks[0].FMs) / (c.FSpan / 1000), width(ticks[1].FMs - ticks[0].FMs)) << c.FName;
  }
  EXPECT_EQ(TimelineDayLabel(from), U("Mon 01/Mar/2027"));
}

}  // namespace
