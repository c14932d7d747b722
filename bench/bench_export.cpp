// Export of every record of the run, in the shown window, as "Export visible rows..." writes it:
// a trace (an event a row, a span a pair) against CSV of the same rows. The run's saves are made
// pairs: every other module's AfterSave becomes its BeforeSave, so that the trace holds a span for
// about one record in eighteen, as a session of saves does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include "BenchSupport.h"
#include "TrelLogExport.h"

namespace {

void Export(benchmark::State& state, TLogExportFormat eFormat) {
  const QString file = BenchHomePath() + QStringLiteral("/export.out");
  qint64 bytes = 0;
  for (auto _ : state) {
    const QString error = TLogExport::WriteRows(Form()->Rows(), file, eFormat, false);
    if (!error.isEmpty()) state.SkipWithError(error.toUtf8().constData());
    state.PauseTiming();
    bytes = QFile(file).size();
    QFile::remove(file);
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(bytes);
  state.counters["rows"] = double(Form()->Rows().Visible().MatchedCount());
}

void BM_Export_Trace(benchmark::State& state) { Export(state, TLogExportFormat::Trace); }
void BM_Export_Csv(benchmark::State& state) { Export(state, TLogExportFormat::Csv); }

}  // namespace

BENCHMARK(BM_Export_Trace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export_Csv)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  std::vector<TBenchMessage> messages = BenchMessages(BenchRecords());
  bool before = true;
  for (TBenchMessage& m : messages) {
    if (!m.FText.contains(QLatin1String(").AfterSave"))) continue;
    if (before) m.FText.replace(QLatin1String(").AfterSave"), QLatin1String(").BeforeSave"));
    before = !before;
  }
  ShowLogWindow(messages);
  // The pairs found once, as the window finds them when it first shows a duration.
  Form()->Rows().Pairs();
  return RunBenchmarks(argc, argv);
}
