// The Notification Summary over every record of the run, in the shown window: "Summary..." until
// its dialog holds the table (one pass over the visible rows, counting by kind), against a key
// typed into the list as the expression (one filter pass). With every line distinct, the same
// again over a log whose every kind is distinct (a kind a record, the summary's worst case).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDialog>

#include "BenchSupport.h"

namespace {

void BM_Summary_Ours(benchmark::State& state) {
  auto* act = Form()->findChild<QAction*>(QStringLiteral("actSummary"));
  int kinds = 0;
  for (auto _ : state) {
    act->trigger();
    state.PauseTiming();
    auto* dlg = Form()->findChild<QDialog*>(QStringLiteral("dlgSummary"));
    kinds = dlg ? dlg->findChildren<QObject*>().size() : -1;
    delete dlg;
    state.ResumeTiming();
  }
  state.counters["objects"] = kinds;
}

// The last key of a word typed into the list: the expression's filter pass over every row.
void BM_Summary_FilterPass(benchmark::State& state) { TimeLastKeyPass(state, QStringLiteral("AfterSave")); }

// The window's records replaced, once, by as many whose every kind is distinct.
void EveryKindDistinct() {
  static bool done = false;
  if (done) return;
  done = true;
  Form()->actClearExecute(nullptr);
  for (const auto& m : BenchMessages(BenchRecords(), TBenchLog::DistinctKinds))
    TfrmDockableIDENotifications::AddNotification(m.FCategory, m.FText);
  QApplication::processEvents();
}
void BM_Summary_EveryKind(benchmark::State& state) {
  EveryKindDistinct();
  BM_Summary_Ours(state);
}
void BM_Summary_EveryKindFilterPass(benchmark::State& state) {
  EveryKindDistinct();
  BM_Summary_FilterPass(state);
}

}  // namespace

BENCHMARK(BM_Summary_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary_FilterPass)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  ShowLogWindow(BenchMessages(BenchRecords()));
  // Last: they replace the records.
  if (BenchUnique()) {
    BENCHMARK(BM_Summary_EveryKind)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_Summary_EveryKindFilterPass)->Unit(benchmark::kMillisecond);
  }
  return RunBenchmarks(argc, argv);
}
