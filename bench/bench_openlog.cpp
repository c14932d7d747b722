// A log opened read-only in a tab of its own (Open Log File...), every record of the run: the file
// read, its rows built and shown in the window, against the live log's load of the same records
// at a start (the window built, which reads its log and builds its rows).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <chrono>

#include "BenchSupport.h"
#include "TrelLogTabs.h"

namespace {

QString GLogFile;   // the live log, written by the window
QString GSentFile;  // the same bytes elsewhere, as a log someone sent

void BM_OpenLog_Ours(benchmark::State& state) {
  TLogTabs& tabs = Form()->Tabs();
  qsizetype n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool boolOpened = tabs.Open(GSentFile);
    const auto t1 = std::chrono::steady_clock::now();
    if (!boolOpened) state.SkipWithError("the log did not open");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    n = Form()->Rows().Visible().RowCount();
    tabs.Close(tabs.Current());  // its records freed, untimed
  }
  state.counters["rows"] = double(n);
}

// The live log's load: the window's construction, its settings, the log read and the rows built.
void BM_OpenLog_LiveLoad(benchmark::State& state) { TimeWindowLoads(state); }

}  // namespace

BENCHMARK(BM_OpenLog_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenLog_LiveLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  FillLogWindow(BenchMessages(BenchRecords()));
  GLogFile = Form()->LogFileName();
  // Written by the window and read back, as at every start.
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  TfrmDockableIDENotifications::CreateDockableBrowser();
  GSentFile = BenchHomePath() + QStringLiteral("/sent.log");
  QFile::remove(GSentFile);
  if (!QFile::copy(GLogFile, GSentFile)) return 1;
  return RunBenchmarks(argc, argv);
}
