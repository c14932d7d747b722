// Memory per record: the resident memory the process gains while every record of the run is
// recorded with the window shown (store, rows and view together), against the message's UTF-8
// size.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QFile>

#include "BenchSupport.h"

namespace {
// Points at the vector local to main, which sets it before RunBenchmarks; both benchmarks
// dereference it without a null check.
std::vector<TBenchMessage>* GMessages = nullptr;

// Resident bytes of this process, from /proc/self/statm.
double ResidentBytes() {
  QFile f(QString::fromLatin1("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  // The second field of statm counts resident pages, so 5000 pages of 4096 bytes give 20,480,000.
  // A file that can't be opened or has fewer than two fields yields 0.
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

void BM_MemoryPerRecord_Ours(benchmark::State& state) {
  const auto& msgs = *GMessages;
  double perRecord = 0;
  for (auto _ : state) {
    // A window of its own each run, over no log: a run after the first would otherwise read back
    // the records the one before wrote.
    if (Form()) {
      const QString log = Form()->LogFileName();
      TfrmDockableIDENotifications::RemoveDockableBrowser();
      QFile::remove(log);
    }
    TfrmDockableIDENotifications::CreateDockableBrowser();
    if (!Form()->Log().Capture()) Form()->actCaptureExecute(nullptr);
    Form()->resize(1000, 800);
    Form()->show();
    QApplication::processEvents();
    malloc_trim(0);
    const double before = ResidentBytes();
    for (size_t i = 0; i < msgs.size(); ++i) {
      TfrmDockableIDENotifications::AddNotification(msgs[i].FCategory, msgs[i].FText);
      if ((i + 1) % 1000 == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
    perRecord = (ResidentBytes() - before) / double(msgs.size());
    benchmark::DoNotOptimize(Form()->Rows().Visible().RowCount());
  }
  state.counters["bytes_per_record"] = perRecord;
  state.counters["texts"] = double(Form()->Rows().MessageList().Texts().Count());
}
BENCHMARK(BM_MemoryPerRecord_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryPerRecord_Baseline(benchmark::State& state) {
  double perRecord = 0;
  for (auto _ : state) {
    size_t bytes = 0;
    for (const TBenchMessage& l : *GMessages) bytes += size_t(l.FText.toUtf8().size());
    perRecord = double(bytes) / double(GMessages->size());
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_record"] = perRecord;
}
BENCHMARK(BM_MemoryPerRecord_Baseline)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
  GMessages = &msgs;
  return RunBenchmarks(argc, argv);
}
