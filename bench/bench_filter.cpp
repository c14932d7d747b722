// The filters over every record of the run, each beside its baseline measured in the same run:
// - one expression-filter pass (a word, an alternation, a pattern that matches nothing) against
//   grep -c -i -P and rg -c -i over a file of the same messages, spawned and timed here, and the
//   same pass on one thread; all in nanoseconds a line;
// - a category toggle (the rebuild of the rows) against building a vector of the same indexes;
// - a key press in the filter, until the list has painted the whole result and until it has
//   painted its first screen, against one filter pass alone, and the first screen also against
//   one pass and one paint of the screen;
// - a 9-letter word typed into the list, key by key, against one grep or rg search.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QTableView>
#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelRegExFilter.h"

namespace {

std::vector<TBenchMessage>* GMessages = nullptr;
QString GGrepFile;

// A key typed into the filter, as the list hands it to the rows: the pass alone, without the
// paint of a first screen that a key pressed into the list brings (BM_KeyPress_* time that).
void Press(QChar k) { Form()->Rows().KeyPress(k); }
void SetExpression(const QString& s) {
  Press(QChar(0x1B));
  for (QChar c : s) Press(c);
}

const char* const strWord = "AfterSave";
const char* const strAlternation = "BeforeCompile|FileClosing|Breakpoint";
const char* const strNoMatch = "zqxjvw";

// Manual times summed, to report nanoseconds a line.
struct TLineClock {
  double FSeconds = 0;
  void Add(benchmark::State& state, std::chrono::steady_clock::time_point t0) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    FSeconds += s;
  }
  void Report(benchmark::State& state, double dVisible) const {
    state.counters["visible"] = dVisible;
    if (state.iterations() > 0)
      state.counters["ns_per_line"] = FSeconds * 1e9 / double(state.iterations()) / double(GMessages->size());
  }
};

// The last key of the expression: exactly one FilterMessages pass.
void FilterPass(benchmark::State& state, const char* strPattern) {
  const QString p = QString::fromLatin1(strPattern);
  SetExpression(p);
  TLineClock clock;
  for (auto _ : state) {
    Press(QChar(0x08));
    const auto t0 = std::chrono::steady_clock::now();
    Press(p.back());
    clock.Add(state, t0);
  }
  clock.Report(state, Form()->Rows().Visible().VisibleCount());
  SetExpression(QString());
}

// The same pass as the window's, on one thread, with the expression compiled once.
void OneThreadPass(benchmark::State& state, const char* strPattern) {
  const TRegExFilterEngine engine(QString::fromLatin1(strPattern));
  const TMsgNotificationList& store = Form()->Rows().MessageList();
  const std::vector<int32_t> rows = Form()->Rows().Visible().RowRecords();
  TLineClock clock;
  size_t n = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const TRegExFilterResult r = MatchStoreRows(engine, store, rows, 1);
    clock.Add(state, t0);
    n = r.FMatched.size();
  }
  clock.Report(state, double(n));
}

// A command's count of matching lines, spawned and timed.
void Spawn(benchmark::State& state, const QByteArray& cmd) {
  int count = 0;
  TLineClock clock;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    FILE* f = popen(cmd.constData(), "r");
    if (!f || fscanf(f, "%d", &count) != 1) state.SkipWithError("the baseline command failed");
    if (f) pclose(f);
    clock.Add(state, t0);
  }
  clock.Report(state, count);
}
void Grep(benchmark::State& state, const char* strPattern) {
  Spawn(state, "LC_ALL=C.UTF-8 grep -c -i -P '" + QByteArray(strPattern) + "' '" + QFile::encodeName(GGrepFile) + "'");
}
void Rg(benchmark::State& state, const char* strPattern) {
  Spawn(state, "LC_ALL=C.UTF-8 rg -c -i --include-zero '" + QByteArray(strPattern) + "' '" +
                   QFile::encodeName(GGrepFile) + "'");
}

void BM_FilterWord_Ours(benchmark::State& state) { FilterPass(state, strWord); }
void BM_FilterWord_OneThread(benchmark::State& state) { OneThreadPass(state, strWord); }
void BM_FilterWord_Grep(benchmark::State& state) { Grep(state, strWord); }
void BM_FilterWord_Rg(benchmark::State& state) { Rg(state, strWord); }
void BM_FilterAlternation_Ours(benchmark::State& state) { FilterPass(state, strAlternation); }
void BM_FilterAlternation_OneThread(benchmark::State& state) { OneThreadPass(state, strAlternation); }
void BM_FilterAlternation_Grep(benchmark::State& state) { Grep(state, strAlternation); }
void BM_FilterAlternation_Rg(benchmark::State& state) { Rg(state, strAlternation); }
void BM_FilterNoMatch_Ours(benchmark::State& state) { FilterPass(state, strNoMatch); }
void BM_FilterNoMatch_OneThread(benchmark::State& state) { OneThreadPass(state, strNoMatch); }
void BM_FilterNoMatch_Grep(benchmark::State& state) { Grep(state, strNoMatch); }
void BM_FilterNoMatch_Rg(benchmark::State& state) { Rg(state, strNoMatch); }

// Hiding or showing the editor category: a rebuild of the rows from the store each time.
void BM_CategoryToggle_Ours(benchmark::State& state) {
  QAction* a = Form()->findChild<QAction*>(QString::fromLatin1("actFilter%1").arg(int(kivEditorNotifier)));
  for (auto _ : state) a->trigger();
  if (!Form()->Rows().MessageFilter().Contains(kivEditorNotifier)) a->trigger();
  state.counters["rows"] = Form()->Rows().Visible().RowCount();
}

// The floor: the indexes of the shown categories' records pushed into a fresh vector.
void BM_CategoryToggle_Baseline(benchmark::State& state) {
  std::vector<uint8_t> cats;
  for (const auto& m : *GMessages) cats.push_back(uint8_t(m.FCategory));
  bool hide = true;
  for (auto _ : state) {
    const uint32_t shown = hide ? ~(1u << kivEditorNotifier) : ~0u;
    hide = !hide;
    std::vector<int32_t> rows;
    rows.reserve(cats.size());
    for (size_t i = 0; i < cats.size(); ++i)
      if ((shown >> cats[i]) & 1u) rows.push_back(int32_t(i));
    benchmark::DoNotOptimize(rows.data());
  }
}

// Counts the paints of the list's viewport, each run from here so that the end of the latest is
// known.
struct TPaintCounter : QObject {
  int FPaints = 0;
  std::chrono::steady_clock::time_point FLastEnd;
  bool FInside = false;
  bool eventFilter(QObject* Watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || FInside) return false;
    FInside = true;
    QCoreApplication::sendEvent(Watched, e);
    FInside = false;
    ++FPaints;
    FLastEnd = std::chrono::steady_clock::now();
    return true;
  }
};

void SendKey(QTableView* View, int iKey, const QString& strText) {
  QKeyEvent press(QEvent::KeyPress, iKey, Qt::NoModifier, strText);
  QApplication::sendEvent(View, &press);
}

// The last key of a word typed into the shown list, which follows its newest row: until the list
// has painted the whole result (boolFirstScreen false: the key handled, its pass done, and every
// paint it asked for done), or until the end of the first paint after the key, which shows the
// first screen's matches while the pass goes on.
void KeyPress(benchmark::State& state, bool boolFirstScreen) {
  const QString p = QString::fromLatin1(strWord);
  SetExpression(p.chopped(1));
  QTableView* view = Form()->LogView();
  TPaintCounter counter;
  view->viewport()->installEventFilter(&counter);
  QApplication::processEvents();
  const QString last(p.back());
  double paints = 0;
  for (auto _ : state) {
    const int before = counter.FPaints;
    const auto t0 = std::chrono::steady_clock::now();
    SendKey(view, Qt::Key_E, last);
    while (counter.FPaints == before) QApplication::processEvents();
    if (boolFirstScreen) {
      state.SetIterationTime(std::chrono::duration<double>(counter.FLastEnd - t0).count());
    } else {
      QApplication::processEvents();
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const int after = counter.FPaints;
    paints += after - before;
    SendKey(view, Qt::Key_Backspace, QString(QChar(0x08)));
    while (counter.FPaints == after) QApplication::processEvents();
    QApplication::processEvents();
  }
  view->viewport()->removeEventFilter(&counter);
  state.counters["visible"] = Form()->Rows().Visible().VisibleCount();
  state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
  SetExpression(QString());
}
// A 9-letter word typed into the shown list from an empty expression, a key at a time, as
// idehost's type presses them: each key's pass runs to its end before the next key.
void BM_TypeWord_Ours(benchmark::State& state) {
  const QString word = QString::fromLatin1(strWord);
  QTableView* view = Form()->LogView();
  view->setFocus();
  SetExpression(QString());
  QApplication::processEvents();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (QChar c : word) SendKey(view, int(c.toUpper().unicode()), QString(c));
    QApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    SendKey(view, Qt::Key_Escape, QString(QChar(0x1B)));
    QApplication::processEvents();
  }
  state.counters["keys"] = double(word.size());
  state.counters["visible"] = Form()->Rows().Visible().VisibleCount();
  SetExpression(QString());
}

void BM_KeyPress_Ours(benchmark::State& state) { KeyPress(state, false); }
void BM_KeyPress_FirstScreen(benchmark::State& state) { KeyPress(state, true); }

// One filter pass alone: the expression compiled and matched against every row's message.
void BM_KeyPress_Baseline(benchmark::State& state) {
  const QString p = QString::fromLatin1(strWord);
  const TMsgNotificationList& store = Form()->Rows().MessageList();
  const std::vector<int32_t> rows = Form()->Rows().Visible().RowRecords();
  size_t n = 0;
  for (auto _ : state) {
    const TRegExFilterEngine engine(p);
    const auto r = MatchStoreRows(engine, store, rows);
    n = r.FMatched.size();
  }
  state.counters["visible"] = double(n);
}

// The floor of a first screen: one pass as above, then one paint of the list's screen.
void BM_KeyPress_PassAndPaint(benchmark::State& state) {
  const QString p = QString::fromLatin1(strWord);
  SetExpression(p);
  QApplication::processEvents();
  const TMsgNotificationList& store = Form()->Rows().MessageList();
  const std::vector<int32_t> rows = Form()->Rows().Visible().RowRecords();
  QWidget* vp = Form()->LogView()->viewport();
  for (auto _ : state) {
    const TRegExFilterEngine engine(p);
    const auto r = MatchStoreRows(engine, store, rows);
    benchmark::DoNotOptimize(r.FMatched.data());
    const QPixmap pm = vp->grab();
    benchmark::DoNotOptimize(pm.cacheKey());
  }
  SetExpression(QString());
}

}  // namespace

BENCHMARK(BM_FilterWord_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterWord_OneThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterWord_Grep)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterWord_Rg)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAlternation_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAlternation_OneThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAlternation_Grep)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterAlternation_Rg)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNoMatch_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNoMatch_OneThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNoMatch_Grep)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNoMatch_Rg)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryToggle_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryToggle_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeWord_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPress_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPress_FirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPress_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPress_PassAndPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
  GMessages = &msgs;
  GGrepFile = BenchHomePath() + QString::fromLatin1("/messages.txt");
  {
    QFile f(GGrepFile);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    QByteArray b;
    for (const auto& m : msgs) b += m.FText.toUtf8() + '\n';
    f.write(b);
  }
  ShowLogWindow(msgs);
  return RunBenchmarks(argc, argv);
}
