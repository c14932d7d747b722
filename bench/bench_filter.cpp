// One expression-filter pass over 1,000,000 rows, against grep -c -i -P over the same messages,
// and a category toggle (the rebuild of the rows) against building a vector of the same indexes.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QFile>
#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelRegExFilter.h"

namespace {

constexpr size_t iRows = 1000000;
std::vector<TBenchMessage>* GMessages = nullptr;
QString GGrepFile;

TfrmDockableIDENotifications* Form() { return TfrmDockableIDENotifications::Instance(); }

void Press(QChar k) { Form()->LogViewKeyPress(nullptr, k); }
void SetExpression(const QString& s) {
  Press(QChar(0x1B));
  for (QChar c : s) Press(c);
}

const char* const Patterns[] = {"AfterSave", "BeforeCompile|FileClosing|Breakpoint", "zqxjvw"};

// The last key of the expression: exactly one FilterMessages pass.
void BM_FilterPass(benchmark::State& state) {
  const QString p = QString::fromLatin1(Patterns[state.range(0)]);
  SetExpression(p);
  for (auto _ : state) {
    Press(QChar(0x08));
    const auto t0 = std::chrono::steady_clock::now();
    Press(p.back());
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["visible"] = Form()->VisibleRowCount();
  state.SetLabel(p.toStdString());
  SetExpression(QString());
}

// The same pass on one thread, for scale.
void BM_FilterOneThread(benchmark::State& state) {
  const QString p = QString::fromLatin1(Patterns[state.range(0)]);
  TTrelRegEx re(p);
  const auto& msgs = *GMessages;
  size_t n = 0;
  for (auto _ : state) {
    const auto r = MatchRows(re, int64_t(msgs.size()), [&](int64_t i) { return QStringView(msgs[size_t(i)].FText); }, 1);
    n = r.FMatched.size();
  }
  state.counters["visible"] = double(n);
  state.SetLabel(p.toStdString());
}

void BM_Grep(benchmark::State& state) {
  const QString p = QString::fromLatin1(Patterns[state.range(0)]);
  const QByteArray cmd = "LC_ALL=C.UTF-8 grep -c -i -P '" + p.toUtf8() + "' '" + QFile::encodeName(GGrepFile) + "'";
  int count = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    FILE* f = popen(cmd.constData(), "r");
    if (!f || fscanf(f, "%d", &count) != 1) state.SkipWithError("grep failed");
    if (f) pclose(f);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["visible"] = count;
  state.SetLabel(p.toStdString());
}

// Hiding and showing the editor category: a rebuild of the rows from the store each time.
void BM_CategoryToggle(benchmark::State& state) {
  QAction* a = Form()->findChild<QAction*>(QString::fromLatin1("actFilter%1").arg(int(kivEditorNotifier)));
  for (auto _ : state) a->trigger();
  if (!Form()->MessageFilter().Contains(kivEditorNotifier)) a->trigger();
  state.counters["rows"] = Form()->RowCount();
}

// The floor: the indexes of the shown categories' records pushed into a fresh vector.
void BM_IndexVector(benchmark::State& state) {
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

}  // namespace

BENCHMARK(BM_FilterPass)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grep)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOneThread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryToggle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexVector)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  std::vector<TBenchMessage> msgs = BenchMessages(iRows);
  GMessages = &msgs;
  GGrepFile = BenchHome().path() + QStringLiteral("/messages.txt");
  {
    QFile f(GGrepFile);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    QByteArray b;
    for (const auto& m : msgs) b += m.FText.toUtf8() + '\n';
    f.write(b);
  }
  TfrmDockableIDENotifications::CreateDockableBrowser();
  Form()->actCaptureExecute(nullptr);
  for (const auto& m : msgs) TfrmDockableIDENotifications::AddNotification(m.FCategory, m.FText);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  return 0;
}
