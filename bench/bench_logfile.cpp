// Loading and saving the log file of every record of the run, each beside its baseline measured in
// the same run: reading the same file and splitting it into lines, and writing the same bytes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <chrono>
#include <cstring>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFileFormat.h"

namespace {

QString GLogFile;
QByteArray GBytes;


// The window's construction: settings, the log file read, and the rows rebuilt once.
void BM_LoadLogFile_Ours(benchmark::State& state) {
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  qsizetype n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TfrmDockableIDENotifications::CreateDockableBrowser();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    n = Form()->RowCount();
    TfrmDockableIDENotifications::RemoveDockableBrowser();  // writes the same file back
  }
  state.counters["rows"] = double(n);
  TfrmDockableIDENotifications::CreateDockableBrowser();
}

void BM_LoadLogFile_Baseline(benchmark::State& state) {
  size_t lines = 0;
  for (auto _ : state) {
    QFile f(GLogFile);
    f.open(QIODevice::ReadOnly);
    const QByteArray b = f.readAll();
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    spans.reserve(size_t(b.size() / 64));
    const char* p = b.constData();
    const char* end = p + b.size();
    const char* start = p;
    while (const char* nl = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)))) {
      spans.emplace_back(start - p, nl - start);
      start = nl + 1;
    }
    lines = spans.size();
    benchmark::DoNotOptimize(spans.data());
  }
  state.counters["lines"] = double(lines);
}

void BM_SaveLogFile_Ours(benchmark::State& state) {
  for (auto _ : state) {
    QString err;
    if (!WriteLogFile(GLogFile, Form()->MessageList(), err)) state.SkipWithError("write failed");
  }
}

// The floor of a save: the same bytes, already formatted, written to a file.
void BM_SaveLogFile_Baseline(benchmark::State& state) {
  const QString path = GLogFile + QString::fromLatin1(".plain");
  for (auto _ : state) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(GBytes);
  }
}

}  // namespace

BENCHMARK(BM_LoadLogFile_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadLogFile_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLogFile_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLogFile_Baseline)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  {
    const std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
    FillLogWindow(msgs);
  }
  GLogFile = Form()->LogFileName();
  QString err;
  if (!WriteLogFile(GLogFile, Form()->MessageList(), err)) return 1;
  QFile f(GLogFile);
  f.open(QIODevice::ReadOnly);
  GBytes = f.readAll();
  return RunBenchmarks(argc, argv);
}
