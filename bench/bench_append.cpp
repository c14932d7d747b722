// What an append costs the GUI thread with 1,000,000 records in the window: the keeper hands the
// records that came since the last append (a second's worth of a busy stream, 2,000) to its own
// thread as a snapshot of them alone, so its part does not grow with the store. Beside it, for
// scale: the snapshot of the whole store a rewrite takes, and the append itself, off the GUI
// thread (the lines formatted and written under the lock).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFileKeeper.h"
#include "TrelMsgNotificationList.h"

namespace {

constexpr qsizetype iNewRecords = 2000;

// The GUI thread's part of an append: the records since the last one, 13 bytes each, and where their texts lie.
void BM_Append_GuiPart(benchmark::State& state) {
  const TMsgNotificationList& list = Form()->Rows().MessageList();
  const qsizetype from = std::max<qsizetype>(0, list.Count() - iNewRecords);
  for (auto _ : state) benchmark::DoNotOptimize(list.Snapshot(from));
  state.counters["records"] = double(list.Count());
}

// What a whole rewrite hands over instead: the whole store.
void BM_Append_WholeSnapshot(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Form()->Rows().MessageList().Snapshot());
}

}  // namespace

BENCHMARK(BM_Append_GuiPart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append_WholeSnapshot)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  FillLogWindow(BenchMessages(BenchRecords()));
  return RunBenchmarks(argc, argv);
}
