// What saving the log in the background costs with 1,000,000 records: the part the GUI thread
// does (a snapshot of the store), the save itself off that thread (unchanged file; and a file
// another instance wrote to meanwhile, which is read and merged), and lines recorded while a
// save runs against the same lines with none running.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <chrono>
#include <thread>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFileKeeper.h"

namespace {

QString GLogFile;
std::vector<TBenchMessage> GLines;  // recorded while a save runs

// A keeper as the window has one: the file read, then saved once.
std::unique_ptr<TLogFileKeeper> Keeper(const TMsgNotificationList& List) {
  auto keeper = std::make_unique<TLogFileKeeper>(GLogFile);
  std::deque<TLogPiece> pieces;
  QString err;
  keeper->Read(pieces, err);
  keeper->Save(List, err);
  return keeper;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The GUI thread's part of a background save: 16 bytes a record copied, the texts shared.
void BM_BackgroundSave_Snapshot(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Form()->Rows().MessageList().Snapshot());
}

// The save on the background thread, the file as this instance last wrote it.
void BM_BackgroundSave_Save(benchmark::State& state) {
  const auto snap = Form()->Rows().MessageList().Snapshot();
  const auto keeper = Keeper(*snap);
  QString err;
  for (auto _ : state)
    if (!keeper->Save(*snap, err)) state.SkipWithError("save failed");
}

// The same when another instance has added a line since: the file is read and merged.
void BM_BackgroundSave_Merge(benchmark::State& state) {
  const auto snap = Form()->Rows().MessageList().Snapshot();
  const auto keeper = Keeper(*snap);
  QString err;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      QFile f(GLogFile);
      f.open(QIODevice::Append);
      f.write(QByteArray("99999.000000000000|another instance ") + QByteArray::number(++k) + "|2\r\n");
    }
    state.ResumeTiming();
    if (!keeper->Save(*snap, err)) state.SkipWithError("save failed");
  }
}

// A plain write of the same records (no lock, no merge, no line identities): the floor of a save.
void BM_BackgroundSave_PlainWrite(benchmark::State& state) {
  QString err;
  for (auto _ : state)
    if (!WriteLogFile(GLogFile + QString::fromLatin1(".plain"), Form()->Rows().MessageList(), err))
      state.SkipWithError("write failed");
}

// Lines recorded (and the event loop turned) while a background save of the million runs.
void RecordLines(benchmark::State& state, bool boolSaving) {
  const auto keeper = Keeper(Form()->Rows().MessageList());
  for (auto _ : state) {
    const auto snap = Form()->Rows().MessageList().Snapshot();
    std::thread saver;
    if (boolSaving)
      saver = std::thread([&] {
        TLogFileKeeper::GiveWay();  // as the keeper's own thread does
        QString err;
        keeper->Save(*snap, err);
      });
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < GLines.size(); ++i) {
      TfrmDockableIDENotifications::AddNotification(GLines[i].FCategory, GLines[i].FText);
      if (i % 256 == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
    state.SetIterationTime(Seconds(t0));
    if (saver.joinable()) saver.join();
  }
  state.counters["lines"] = double(GLines.size());
}
void BM_BackgroundSave_LinesDuringSave(benchmark::State& state) { RecordLines(state, true); }
void BM_BackgroundSave_LinesWithoutSave(benchmark::State& state) { RecordLines(state, false); }

}  // namespace

BENCHMARK(BM_BackgroundSave_Snapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundSave_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundSave_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundSave_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundSave_LinesDuringSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BackgroundSave_LinesWithoutSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  {
    const std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
    FillLogWindow(msgs);
  }
  GLines = BenchMessages(BenchSmoke() ? 1000 : 50000);
  GLogFile = Form()->LogFileName();
  // The window's last save would merge every line the others wrote behind its back, which the
  // run does not measure: it writes a log of its own.
  return RunBenchmarks(argc, argv, [] { QFile::remove(GLogFile); });
}
