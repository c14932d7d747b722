// The log view's costs: rows added per second with the window shown against a bare append of the
// same records, and painting one screen of rows with and without an expression against drawing
// the same texts plainly in one colour.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdlib>
#include <vector>

#include "TrelDockableIDENotificationsForm.h"

namespace {

// Lines as the notifiers write them.
const char* const Lines[] = {
    "IOTAModuleNotifier90(Unit1.pas).AfterRename = OldFileName: Unit1.pas, NewFileName: Main.pas",
    "IOTAIDENotifier.FileNotification = NotifyCode: ofnFileOpened, FileName: Unit1.pas, Cancel: False",
    "IOTAEditorNotifier.EditorViewModified = EditWindow: TEditWindow, View.TopRow: 120",
    "IOTACompileNotifier.ProjectCompileFinished = Project: Project1.dproj, Result: crOTASucceeded",
    "IOTADebuggerNotifier.BreakpointAdded = Breakpoint: C:\\Src\\Unit1.pas (42)",
    "IOTAProjectNotifier(Project1.dproj).AfterSave",
    "IOTAIDENotifier80.AfterCompile = Project: Project1.dproj, Succeeded: True, IsCodeInsight: False",
    "IOTAMessageNotifier.MessageGroupAdded = Group: Build",
};
constexpr int iLineCount = int(sizeof(Lines) / sizeof(Lines[0]));

std::vector<QString> Messages() {
  std::vector<QString> out;
  for (const char* l : Lines) out.push_back(QString::fromLatin1(l));
  return out;
}

TfrmDockableIDENotifications* Form() { return TfrmDockableIDENotifications::Instance(); }

void ShowWindow(int iHeight) {
  if (!Form()) {
    TfrmDockableIDENotifications::CreateDockableBrowser();
    if (!Form()->Capture()) Form()->actCaptureExecute(nullptr);
  }
  Form()->resize(1000, iHeight);
  Form()->show();
  QApplication::processEvents();
}

void SetExpression(const char* strRegEx) {
  QChar esc(0x1B);
  Form()->LogViewKeyPress(nullptr, esc);
  for (const char* p = strRegEx; *p; ++p) {
    QChar k = QLatin1Char(*p);
    Form()->LogViewKeyPress(nullptr, k);
  }
}

// Rows added with the window shown; the event loop runs every Arg(0) rows (0: never).
void BM_AddNotification(benchmark::State& state) {
  ShowWindow(600);
  Form()->actClearExecute(nullptr);
  const std::vector<QString> msgs = Messages();
  const int every = int(state.range(0));
  int64_t n = 0;
  for (auto _ : state) {
    TfrmDockableIDENotifications::AddNotification(kivModuleNotifier, msgs[size_t(n % iLineCount)]);
    if (every && ++n % every == 0) QApplication::processEvents();
    else if (!every) ++n;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["rows"] = double(Form()->RowCount());
  Form()->actClearExecute(nullptr);
}
BENCHMARK(BM_AddNotification)->Arg(0)->Arg(256);

// The same records appended to a vector: the floor for a store.
struct TRecord {
  double FDateTime;
  QString FMessage;
  int FNotificationType;
};
void BM_VectorAppend(benchmark::State& state) {
  const std::vector<QString> msgs = Messages();
  std::vector<TRecord> v;
  int64_t n = 0;
  for (auto _ : state) {
    v.push_back({45000.5, msgs[size_t(n++ % iLineCount)], kivModuleNotifier});
    if (v.size() >= (1u << 22)) {
      state.PauseTiming();
      v.clear();
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(v.data());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VectorAppend);

// The window high enough for about 40 rows, with Arg(0) records in the store.
void FillRows(int64_t iRows) {
  ShowWindow(40 * 19 + 21 + 26 + 22);
  if (Form()->RowCount() != iRows) {
    Form()->actClearExecute(nullptr);
    const std::vector<QString> msgs = Messages();
    for (int64_t i = 0; i < iRows; ++i)
      TfrmDockableIDENotifications::AddNotification(kivModuleNotifier, msgs[size_t(i % iLineCount)]);
    QApplication::processEvents();
  }
  Form()->LogView()->scrollToBottom();
  QApplication::processEvents();
}

int VisibleScreenRows() {
  QTreeView* v = Form()->LogView();
  const int h = v->visualRect(v->model()->index(0, 0)).height();
  return h > 0 ? v->viewport()->height() / h : 0;
}

// One screen of the list painted: Arg(0) records in the store, Arg(1) 1 with an expression.
void BM_PaintScreen(benchmark::State& state) {
  FillRows(state.range(0));
  SetExpression(state.range(1) ? "notifier|file" : "");
  Form()->LogView()->scrollToBottom();
  QWidget* vp = Form()->LogView()->viewport();
  for (auto _ : state) {
    QPixmap pm = vp->grab();
    benchmark::DoNotOptimize(pm.cacheKey());
  }
  state.counters["rows_on_screen"] = VisibleScreenRows();
  SetExpression("");
}
BENCHMARK(BM_PaintScreen)->Args({1000, 0})->Args({1000, 1})->Args({1000000, 0})->Args({1000000, 1})
    ->Unit(benchmark::kMicrosecond);

// The same 40 texts drawn plainly in one colour into an image of the viewport's size.
void BM_PaintPlain(benchmark::State& state) {
  FillRows(1000);
  QTreeView* v = Form()->LogView();
  const QSize size = v->viewport()->size();
  const int rowHeight = v->visualRect(v->model()->index(0, 0)).height();
  const int rows = VisibleScreenRows();
  std::vector<QString> dates, msgs;
  for (int i = 0; i < rows; ++i) {
    dates.push_back(Form()->LogViewGetText(i, 0));
    msgs.push_back(Form()->LogViewGetText(i, 1));
  }
  const int dateWidth = v->header()->sectionSize(0);
  const int msgWidth = v->header()->sectionSize(1);
  for (auto _ : state) {
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setFont(v->font());
    p.setPen(Qt::black);
    for (int i = 0; i < rows; ++i) {
      p.drawText(QRect(0, i * rowHeight, dateWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter, dates[size_t(i)]);
      p.drawText(QRect(dateWidth + 24, i * rowHeight, msgWidth - 24, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 msgs[size_t(i)]);
    }
    p.end();
    benchmark::DoNotOptimize(pm.cacheKey());
  }
  state.counters["rows_on_screen"] = rows;
}
BENCHMARK(BM_PaintPlain)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The window reads and writes its settings and log file: keep them out of the user's own.
  QTemporaryDir home;
  const QByteArray h = home.path().toLocal8Bit();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TfrmDockableIDENotifications::RemoveDockableBrowser();
  return 0;
}
