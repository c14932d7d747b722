// A steady stream: 50,000 lines a second for 10 s recorded on the GUI thread, as an IDE's
// notifiers send them, into the window shown over the run's records, with background saves of
// the whole log running meanwhile. Measured:
// - latency: the longest a line waits from AddNotification until a paint of the list shows its
//   row or a later one (the list has got to it);
// - stall: the longest gap between two turns of the event loop, over the whole stream and over
//   the turns while a background save holds the log's lock;
// - the GUI thread's CPU time over the stream's wall time, in cores.
// The same again with the timeline shown above the list. Under TREL_BENCH_SMOKE the stream lasts
// half a second.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <deque>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFileKeeper.h"

namespace {

constexpr double dLinesPerSecond = 50000;
// The window high enough for about 40 rows.
constexpr int iScreenHeight = 40 * 19 + 21 + 26 + 22;

std::vector<TBenchMessage> GLines;  // sent round and round

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class TStream : public QObject {
 public:
  TStream(double dSeconds, QString strLockFile)
      : FSeconds(dSeconds), FTotal(size_t(dLinesPerSecond * dSeconds)), FLockFile(QFile::encodeName(strLockFile)) {
    FView = Form()->LogView();
    FBase = size_t(FView->model()->rowCount());
  }

  void Run() {
    FView->viewport()->installEventFilter(this);
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    FStart = FLastTick = Now();
    const double cpu0 = ThreadCpuSeconds();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      const double now = Now();
      const double gap = now - FLastTick;
      const bool saving = ::access(FLockFile.constData(), F_OK) == 0;
      if (saving && !FSaving) ++FSaves;
      FMaxGap = std::max(FMaxGap, gap);
      if (saving || FSaving) FMaxGapSaving = std::max(FMaxGapSaving, gap);
      FSaving = saving;
      FLastTick = now;
      if (FSent < FTotal) {
        const size_t due = std::min(FTotal, size_t((now - FStart) * dLinesPerSecond) + 1);
        for (; FSent < due; ++FSent) {
          const TBenchMessage& m = GLines[FSent % GLines.size()];
          TfrmDockableIDENotifications::AddNotification(m.FCategory, m.FText);
        }
        FPending.emplace_back(FSent, now);
        if (FSent == FTotal) {
          FCpu = ThreadCpuSeconds() - cpu0;
          FWall = now - FStart;
        }
      }
      // Done when every line has been shown; a line not shown a second after the stream ended
      // never will be.
      if (FSent == FTotal && (FPending.empty() || now - FStart > FSeconds + 1.0)) loop.quit();
    });
    tick.start();
    loop.exec();
    FView->viewport()->removeEventFilter(this);
    if (!FPending.empty()) FMaxLatency = 1e9;  // lines never shown
  }

  double FSeconds;
  size_t FTotal;
  double FMaxLatency = 0, FMaxGap = 0, FMaxGapSaving = 0, FCpu = 0, FWall = 0;
  int FSaves = 0;

 private:
  static double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  // Before each paint of the list: the lines up to the last row it shows have been shown.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Paint) return false;
    int last = FView->rowAt(FView->viewport()->height() - 1);
    if (last < 0) last = FView->model()->rowCount() - 1;
    const size_t shown = last + 1 > int(FBase) ? size_t(last + 1) - FBase : 0;
    const double now = Now();
    while (!FPending.empty() && FPending.front().first <= shown) {
      FMaxLatency = std::max(FMaxLatency, now - FPending.front().second);
      FPending.pop_front();
    }
    return false;
  }

  QByteArray FLockFile;
  QTableView* FView = nullptr;
  size_t FBase = 0;
  size_t FSent = 0;
  double FStart = 0, FLastTick = 0;
  bool FSaving = false;
  std::deque<std::pair<size_t, double>> FPending;  // lines sent by then, when
};

void Stream(benchmark::State& state) {
  Form()->resize(1000, iScreenHeight);
  Form()->show();
  QApplication::processEvents();
  for (auto _ : state) {
    TStream run(BenchSmoke() ? 0.5 : 10.0, Form()->LogFileName() + QStringLiteral(".lock"));
    run.Run();
    state.counters["lines"] = double(run.FTotal);
    state.counters["latency_ms"] = run.FMaxLatency * 1e3;
    state.counters["stall_ms"] = run.FMaxGap * 1e3;
    if (run.FSaves > 0) state.counters["stall_saving_ms"] = run.FMaxGapSaving * 1e3;
    state.counters["saves"] = run.FSaves;
    state.counters["gui_cores"] = run.FCpu / std::max(1e-9, run.FWall);
  }
}

// The timeline shown above the list, or hidden, as the user leaves it.
void ShowTimeline(bool boolShown) {
  auto* act = Form()->findChild<QAction*>(QStringLiteral("actTimeline"));
  if (act && act->isChecked() != boolShown) act->trigger();
  QApplication::processEvents();
}

void BM_Stream(benchmark::State& state) { Stream(state); }

// The same stream with the timeline shown: it draws every line's record as it comes.
void BM_StreamTimeline(benchmark::State& state) {
  ShowTimeline(true);
  Stream(state);
  auto* pane = Form()->findChild<QWidget*>(QStringLiteral("pnlTimeline"));
  state.counters["timeline_shown"] = pane && pane->isVisible() ? 1 : 0;
  ShowTimeline(false);
}

}  // namespace

BENCHMARK(BM_Stream)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StreamTimeline)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  // Saves follow one another 2 s apart in a stream, so that several run during it.
  TLogFileKeeper::iMaxDelayMs = 2000;
  {
    const std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
    FillLogWindow(msgs);
  }
  GLines = BenchMessages(50000);
  return RunBenchmarks(argc, argv);
}
