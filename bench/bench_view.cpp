// The log view's costs, each beside its baseline measured in the same run:
// - lines recorded with the window shown and their category shown, the event loop turning after
//   every burst of lines as a host's does, against a floor that copies each text into a vector
//   and turns the event loop as often;
// - one screen of rows painted with an expression, against drawing the same texts plainly in one
//   colour;
// - a row whose message is 1 MB long painted with an expression, against a row whose message
//   just fills the cell.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <vector>

#include "BenchSupport.h"
#include "TrelDockableIDENotificationsForm.h"

namespace {

// Lines a host sends between two turns of its event loop.
constexpr size_t iBurst = 1000;

std::vector<TBenchMessage>* GMessages = nullptr;

void ShowWindow(int iHeight) {
  if (!Form()) {
    TfrmDockableIDENotifications::CreateDockableBrowser();
    if (!Form()->Log().Capture()) Form()->actCaptureExecute(nullptr);
  }
  Form()->resize(1000, iHeight);
  Form()->show();
  QApplication::processEvents();
}

void SetExpression(const char* strRegEx) {
  QChar esc(0x1B);
  Form()->LogView()->LogViewKeyPress(esc);
  for (const char* p = strRegEx; *p; ++p) {
    QChar k = QLatin1Char(*p);
    Form()->LogView()->LogViewKeyPress(k);
  }
}

// The window high enough for about 40 rows.
constexpr int iScreenHeight = 40 * 19 + 21 + 26 + 22;

// Counts the paints of the list's viewport.
struct TPaintCounter : QObject {
  int FPaints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++FPaints;
    return false;
  }
};

// Every record of the run, a burst at a time, each burst followed by a turn of the event loop
// (which tells the view of the new rows and repaints it).
void BM_AddNotification_Ours(benchmark::State& state) {
  ShowWindow(iScreenHeight);
  const auto& msgs = *GMessages;
  TPaintCounter counter;
  Form()->LogView()->viewport()->installEventFilter(&counter);
  for (auto _ : state) {
    state.PauseTiming();
    Form()->actClearExecute(nullptr);
    QApplication::processEvents();
    state.ResumeTiming();
    for (size_t i = 0; i < msgs.size(); ++i) {
      TfrmDockableIDENotifications::AddNotification(msgs[i].FCategory, msgs[i].FText);
      if ((i + 1) % iBurst == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(msgs.size()));
  state.counters["rows"] = double(Form()->Rows().Visible().RowCount());
  state.counters["paints"] = double(counter.FPaints) / double(state.iterations());
  Form()->LogView()->viewport()->removeEventFilter(&counter);
  Form()->actClearExecute(nullptr);
}
BENCHMARK(BM_AddNotification_Ours)->Unit(benchmark::kMillisecond);

// The floor: each text copied into a fresh vector with its time and category, the event loop
// (with the window shown) turning after every burst as often as above.
struct TRecord {
  double FDateTime;
  QString FMessage;
  int FNotificationType;
};
void BM_AddNotification_Baseline(benchmark::State& state) {
  ShowWindow(iScreenHeight);
  const auto& msgs = *GMessages;
  for (auto _ : state) {
    state.PauseTiming();
    Form()->actClearExecute(nullptr);
    QApplication::processEvents();
    state.ResumeTiming();
    std::vector<TRecord> v;
    for (size_t i = 0; i < msgs.size(); ++i) {
      const QString& t = msgs[i].FText;
      v.push_back({45000.5, QString(t.constData(), t.size()), int(msgs[i].FCategory)});
      if ((i + 1) % iBurst == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
    benchmark::DoNotOptimize(v.data());
    state.PauseTiming();
    v = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(msgs.size()));
}
BENCHMARK(BM_AddNotification_Baseline)->Unit(benchmark::kMillisecond);

// Every record of the run in the store, the window showing the last screen of rows.
void FillRows() {
  ShowWindow(iScreenHeight);
  if (Form()->Rows().Visible().RowCount() != qsizetype(GMessages->size())) {
    Form()->actClearExecute(nullptr);
    for (const auto& m : *GMessages) TfrmDockableIDENotifications::AddNotification(m.FCategory, m.FText);
    QApplication::processEvents();
  }
  Form()->LogView()->scrollToBottom();
  QApplication::processEvents();
}

int VisibleScreenRows() {
  QTableView* v = Form()->LogView();
  const int h = v->visualRect(v->model()->index(0, 0)).height();
  return h > 0 ? v->viewport()->height() / h : 0;
}

// One screen of the list painted with an expression that matches pieces of every row.
void BM_PaintScreen_Ours(benchmark::State& state) {
  FillRows();
  SetExpression("notifier|file");
  Form()->LogView()->scrollToBottom();
  QApplication::processEvents();
  QWidget* vp = Form()->LogView()->viewport();
  for (auto _ : state) {
    QPixmap pm = vp->grab();
    benchmark::DoNotOptimize(pm.cacheKey());
  }
  state.counters["rows_on_screen"] = VisibleScreenRows();
  SetExpression("");
}
BENCHMARK(BM_PaintScreen_Ours)->Unit(benchmark::kMicrosecond);

// The texts of the same screen drawn plainly in one colour into an image of the viewport's size.
void BM_PaintScreen_Baseline(benchmark::State& state) {
  FillRows();
  SetExpression("notifier|file");
  Form()->LogView()->scrollToBottom();
  QApplication::processEvents();
  QTableView* v = Form()->LogView();
  const QSize size = v->viewport()->size();
  const int rowHeight = v->visualRect(v->model()->index(0, 0)).height();
  const int rows = VisibleScreenRows();
  const int first = v->rowAt(0);
  std::vector<QString> dates, msgs;
  for (int i = 0; i < rows; ++i) {
    dates.push_back(v->model()->index(first + i, 0).data().toString());
    msgs.push_back(v->model()->index(first + i, 1).data().toString());
  }
  SetExpression("");
  const int dateWidth = v->horizontalHeader()->sectionSize(0);
  const int msgWidth = v->horizontalHeader()->sectionSize(1);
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
BENCHMARK(BM_PaintScreen_Baseline)->Unit(benchmark::kMicrosecond);

// One row whose message is about 1 MB (or one that just fills the cell), painted with an
// expression that matches all along it.
void PaintOneRow(benchmark::State& state, int iLength) {
  ShowWindow(iScreenHeight);
  Form()->actClearExecute(nullptr);
  QString msg = QString::fromLatin1("IOTAMessageNotifier.MessageGroupAdded = Group: ");
  const QString piece = QString::fromLatin1("Unit1.pas notifier file, ");
  while (msg.size() < iLength) msg += piece;
  msg.truncate(iLength);
  TfrmDockableIDENotifications::AddNotification(kivMessageNotifier, msg);
  SetExpression("notifier|file");
  QApplication::processEvents();
  QWidget* vp = Form()->LogView()->viewport();
  for (auto _ : state) {
    QPixmap pm = vp->grab();
    benchmark::DoNotOptimize(pm.cacheKey());
  }
  state.counters["length"] = iLength;
  SetExpression("");
  Form()->actClearExecute(nullptr);
}
void BM_PaintLongMessage_Ours(benchmark::State& state) { PaintOneRow(state, 1 << 20); }
void BM_PaintLongMessage_Baseline(benchmark::State& state) {
  // About as many characters as the message column shows.
  PaintOneRow(state, 160);
}
BENCHMARK(BM_PaintLongMessage_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintLongMessage_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  std::vector<TBenchMessage> msgs = BenchMessages(BenchRecords());
  GMessages = &msgs;
  return RunBenchmarks(argc, argv);
}
