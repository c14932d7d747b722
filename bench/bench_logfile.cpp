// Loading and saving the log file of every record of the run, each beside its baseline measured in
// the same run: reading the same file and splitting it into lines (warm, and as the first thing a
// fresh process does), and writing the same bytes through QSaveFile. The memory a load adds to a
// fresh process, a record at a time, against the records' message text in UTF-8 (bench_process
// measures whole processes against other programs).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFileWriter.h"

namespace {

QString GLogFile;
QByteArray GBytes;
size_t GRecords = 0;
double GTextBytes = 0;  // the records' messages in UTF-8

// The window's construction: settings, the log file read, and the rows rebuilt once.
void BM_LoadLogFile_Ours(benchmark::State& state) { TimeWindowLoads(state); }

// The file read and cut into lines: the floor of a load.
size_t ReadAndSplit() {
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
  benchmark::DoNotOptimize(spans.data());
  return spans.size();
}

// A fresh process of this program that loads the log once and prints the milliseconds it took:
// "ours" builds the window (which reads the log), "baseline" reads and splits the file.
double ColdLoad(const char* strWhat) {
  const QByteArray cmd = "TREL_BENCH_COLD=" + QByteArray(strWhat) + " TREL_BENCH_LOG='" + QFile::encodeName(GLogFile) +
                         "' TREL_BENCH_HOME='" + QFile::encodeName(BenchHomePath()) + "' '" +
                         QFile::encodeName(QCoreApplication::applicationFilePath()) + "'";
  FILE* f = popen(cmd.constData(), "r");
  double ms = -1;
  if (!f || fscanf(f, "%lf", &ms) != 1) ms = -1;
  if (f) pclose(f);
  return ms;
}
// This process's resident bytes, and the most it has held since the peak was last reset.
double StatusBytes(const char* strField) {
  std::ifstream f("/proc/self/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind(strField, 0) == 0) return std::strtod(line.c_str() + std::strlen(strField), nullptr) * 1024.0;
  return 0;
}
int ColdChild(const char* strWhat) {
  if (std::strcmp(strWhat, "memory") == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const double before = StatusBytes("VmRSS:");
    TfrmDockableIDENotifications::CreateDockableBrowser();
    std::printf("%.0f %.0f\n", StatusBytes("VmRSS:") - before, StatusBytes("VmHWM:") - before);
    std::fflush(stdout);
    _exit(0);
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (std::strcmp(strWhat, "ours") == 0) TfrmDockableIDENotifications::CreateDockableBrowser();
  else ReadAndSplit();
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("%.6f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
  std::fflush(stdout);
  _exit(0);  // the log stays as it is: no save at the end
}
void Cold(benchmark::State& state, const char* strWhat) {
  for (auto _ : state) {
    const double ms = ColdLoad(strWhat);
    if (ms < 0) state.SkipWithError("the fresh process failed");
    state.SetIterationTime(ms / 1000.0);
  }
}
void BM_LoadLogFileCold_Ours(benchmark::State& state) { Cold(state, "ours"); }

// The resident memory the log adds to a fresh process that builds the window: after the load
// minus before it, and the peak during it minus before, each less what the window alone adds
// (the same with no log file, in a home of its own).
std::pair<double, double> ChildMemory(const QString& strHome) {
  const QByteArray cmd = "TREL_BENCH_COLD=memory TREL_BENCH_HOME='" + QFile::encodeName(strHome) + "' '" +
                         QFile::encodeName(QCoreApplication::applicationFilePath()) + "'";
  double added = -1, peak = -1;
  FILE* f = popen(cmd.constData(), "r");
  if (!f || fscanf(f, "%lf %lf", &added, &peak) != 2) added = peak = -1;
  if (f) pclose(f);
  return {added, peak};
}
void BM_LoadMemory_Ours(benchmark::State& state) {
  QTemporaryDir emptyHome;
  double added = 0, peak = 0;
  for (auto _ : state) {
    const auto [logAdded, logPeak] = ChildMemory(BenchHomePath());
    const auto [windowAdded, windowPeak] = ChildMemory(emptyHome.path());
    if (logAdded < 0 || windowAdded < 0) {
      state.SkipWithError("the fresh process failed");
      break;
    }
    added = logAdded - windowAdded;
    peak = logPeak - windowAdded;
  }
  state.counters["bytes_added"] = added;
  state.counters["peak_added"] = peak;
  state.counters["bytes_per_record"] = added / double(std::max<size_t>(1, GRecords));
}

// The records' message text in UTF-8, a record at a time: what a load that kept no more than the
// text would add.
void BM_LoadMemory_Text(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GTextBytes);
  state.counters["bytes_per_record"] = GTextBytes / double(std::max<size_t>(1, GRecords));
}

void BM_LoadLogFileCold_Baseline(benchmark::State& state) { Cold(state, "baseline"); }

void BM_LoadLogFile_Baseline(benchmark::State& state) {
  size_t lines = 0;
  for (auto _ : state) lines = ReadAndSplit();
  state.counters["lines"] = double(lines);
}

void BM_SaveLogFile_Ours(benchmark::State& state) {
  for (auto _ : state) {
    QString err;
    if (!WriteLogFile(GLogFile, Form()->Rows().MessageList(), err)) state.SkipWithError("write failed");
  }
}

// The floor of a save: the same bytes, already formatted, written to the file as the program
// writes it, through QSaveFile (a temporary file, flushed, renamed over the old one).
void BM_SaveLogFile_Baseline(benchmark::State& state) {
  const QString path = GLogFile + QString::fromLatin1(".plain");
  for (auto _ : state) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(GBytes) != GBytes.size() || !f.commit())
      state.SkipWithError("write failed");
  }
}

}  // namespace

BENCHMARK(BM_LoadLogFile_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadLogFile_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLogFileCold_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadLogFileCold_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadMemory_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadMemory_Text)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveLogFile_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLogFile_Baseline)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  if (const char* cold = std::getenv("TREL_BENCH_COLD"); cold && *cold) {
    GLogFile = QString::fromLocal8Bit(std::getenv("TREL_BENCH_LOG"));
    return ColdChild(cold);
  }
  {
    const std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
    FillLogWindow(msgs);
    GRecords = msgs.size();
    for (const TBenchMessage& m : msgs) GTextBytes += double(m.FText.toUtf8().size());
  }
  GLogFile = Form()->LogFileName();
  // Written by the window and read back, so that its log file knows the lines as its own: a file
  // written behind its back would be merged with its store.
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  TfrmDockableIDENotifications::CreateDockableBrowser();
  QFile f(GLogFile);
  f.open(QIODevice::ReadOnly);
  GBytes = f.readAll();
  return RunBenchmarks(argc, argv);
}
