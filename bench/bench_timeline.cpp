// The timeline at 1,000,000 and at 10,000,000 records: a pane of 1,000 x 200 pixels with all twelve
// lanes in view, the whole log in view, one pair for every 20 records and an expression active
// (one that every line matches, so that every record is drawn through the matched rows). Measured,
// each as the median of 100:
// - paint: the pane drawn whole into a picture, from its counts;
// - zoom: a zoom step (by 2 around the middle, and back, in turn) and the paint it makes.
// The counts are made once before (as a filter pass makes them); a paint or a zoom reads no
// record. Under TREL_BENCH_SMOKE the logs are 5,000 and 50,000 records; with TREL_BENCH_UNIQUE
// every line is distinct.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogPairs.h"
#include "TrelLogTimelinePane.h"
#include "TrelMsgParts.h"

namespace {

constexpr int iPaints = 100;
constexpr double dStart = 46447.375;        // Monday 1 March 2027, 09:00
constexpr double dStep = 5.0 / 86400000.0;  // a record every 5 ms
constexpr int iPaneWidth = 1000, iPaneHeight = 200;

size_t GLoaded = 0;

// The log of iRecords records, every category in turn, a compile begun every 20 records and
// finished 10 later (one pair each), in the window's store; its rows built and the expression
// applied.
void Load(size_t iRecords) {
  if (GLoaded == iRecords) return;
  TfrmDockableIDENotifications::CreateDockableBrowser();
  TLogRows& rows = Form()->Rows();
  rows.Clear();
  TMsgNotificationList& store = rows.MessageList();
  store.ReserveBulk(qsizetype(iRecords));
  const TBenchLog log = BenchLog();
  // The other lines begin and end no pair: one pair for every 20 records.
  std::vector<TBenchMessage> kinds = BenchMessages(4096, TBenchLog::Repeated);
  std::erase_if(kinds, [](const TBenchMessage& m) {
    const TMsgParts parts(m.FText);
    for (const TLogPairRule& rule : LogPairRules()) {
      if (rule.FEnd.Matches(parts)) return true;
      for (const TLogPairLine& begin : rule.FBegins)
        if (begin.Matches(parts)) return true;
    }
    return false;
  });
  QString text;
  for (size_t i = 0; i < iRecords; ++i) {
    TTrelIDENotification category = TTrelIDENotification(i % iNotificationCount);
    const int project = int(i / 20 % 5);
    if (i % 20 == 0) {
      text = QStringLiteral("IOTACompileNotifier.ProjectCompileStarted = Project: P%1.dproj, Mode: cmOTAMake")
                 .arg(project);
      category = kivCompileNotifier;
    } else if (i % 20 == 10) {
      text = QStringLiteral("IOTACompileNotifier.ProjectCompileFinished = Project: P%1.dproj, Result: crOTASucceeded")
                 .arg(project);
      category = kivCompileNotifier;
    } else {
      text = kinds[i % kinds.size()].FText;
    }
    NumberLine(text, i, log);
    store.Add(dStart + double(i) * dStep, text, category);
  }
  Form()->actFilterExecute(nullptr);
  rows.SetRegExFilter(QStringLiteral("Notifier"));
  rows.FilterMessages();
  GLoaded = iRecords;
}

TLogTimelinePane* Pane() {
  auto* pane = Form()->findChild<TLogTimelinePane*>(QStringLiteral("pnlTimeline"));
  pane->SetActive(true);
  pane->resize(iPaneWidth, iPaneHeight);
  return pane;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Paint(TLogTimelinePane* pane, QImage& image) {
  QPainter p(&image);
  pane->PaintTimeline(p);
}

// Each of 100 paints, or zoom steps (by 2 and back in turn) with the paint each makes.
void Measure(benchmark::State& state, size_t iRecords, bool boolZoom) {
  Load(iRecords);
  TLogTimelinePane* pane = Pane();
  QImage image(iPaneWidth, iPaneHeight, QImage::Format_ARGB32_Premultiplied);
  pane->Fit();
  // The counts made, as the first paint after a filter pass makes them.
  Paint(pane, image);
  for (auto _ : state) {
    std::vector<double> ms;
    for (int i = 0; i < iPaints; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      if (boolZoom) pane->Zoom(i % 2 ? 0.5 : 2.0, 0.5);
      Paint(pane, image);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["median_ms"] = Median(ms);
  }
  state.counters["records"] = double(iRecords);
  state.counters["lanes"] = double(pane->property("timelineLanes").toStringList().size());
  state.counters["open_pairs"] = double(Form()->Rows().Pairs().RunningBegins(Form()->Rows().MessageList()).size());
}

size_t Small() { return BenchSmoke() ? 5000 : 1000000; }
size_t Large() { return BenchSmoke() ? 50000 : 10000000; }

void BM_TimelinePaint_1M(benchmark::State& state) { Measure(state, Small(), false); }
void BM_TimelineZoom_1M(benchmark::State& state) { Measure(state, Small(), true); }
void BM_TimelinePaint_10M(benchmark::State& state) { Measure(state, Large(), false); }
void BM_TimelineZoom_10M(benchmark::State& state) { Measure(state, Large(), true); }

}  // namespace

BENCHMARK(BM_TimelinePaint_1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TimelineZoom_1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TimelinePaint_10M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TimelineZoom_10M)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  // The store emptied before the window goes: its save at the end has nothing to write.
  return RunBenchmarks(argc, argv, [] {
    if (Form()) Form()->Rows().Clear();
  });
}
