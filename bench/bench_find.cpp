// Find over every record of the run, in the shown window:
// - the last key of a word typed into the find bar, until its next match is selected (one pass
//   over the visible rows for the matches, then the row gone to), against the same key typed
//   into the list as the expression (one filter pass);
//   and until "N of M" counts every match;
// - F3 again, the matches known: the next one is looked up, not searched for.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "BenchSupport.h"

namespace {

// In about one line in nine, spread over the whole log.
const char* const strWord = "AfterSave";

void SendKey(QWidget* Target, int iKey, const QString& strText, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, iKey, Modifiers, strText);
  QApplication::sendEvent(Target, &press);
}

QLineEdit* FindEdit() { return Form()->findChild<QLineEdit*>(QStringLiteral("edtFind")); }

// The find bar open with the word but its last letter typed, the first row selected.
void OpenFind(const QString& strText) {
  QTableView* view = Form()->LogView();
  view->selectRow(0);
  SendKey(view, Qt::Key_F, QString(QChar(6)), Qt::ControlModifier);
  FindEdit()->setText(strText);
  QApplication::processEvents();  // "N of M" counted
}

void CloseFind() { SendKey(FindEdit(), Qt::Key_Escape, QString(QChar(0x1B))); }

void BM_FindNext_Ours(benchmark::State& state) {
  const QString word = QString::fromLatin1(strWord);
  OpenFind(word.chopped(1));
  QLineEdit* edit = FindEdit();
  const QString last(word.back());
  int selected = -1;
  for (auto _ : state) {
    SendKey(edit, Qt::Key_E, last);
    state.PauseTiming();
    selected = Form()->LogView()->currentIndex().row();
    QApplication::processEvents();  // "N of M", counted once the row is gone to
    SendKey(edit, Qt::Key_Backspace, QString(QChar(0x08)));
    Form()->LogView()->selectRow(0);
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["row"] = selected;
  CloseFind();
}

// The same until the find bar's status counts every match ("N of M").
void BM_FindNext_Counted(benchmark::State& state) {
  const QString word = QString::fromLatin1(strWord);
  OpenFind(word.chopped(1));
  QLineEdit* edit = FindEdit();
  const QString last(word.back());
  for (auto _ : state) {
    SendKey(edit, Qt::Key_E, last);
    QApplication::processEvents();
    state.PauseTiming();
    SendKey(edit, Qt::Key_Backspace, QString(QChar(0x08)));
    Form()->LogView()->selectRow(0);
    QApplication::processEvents();
    state.ResumeTiming();
  }
  CloseFind();
}

// The same key typed into the list: the expression's filter pass over every row.
void BM_FindNext_FilterPass(benchmark::State& state) {
  TimeLastKeyPass(state, QString::fromLatin1(strWord));
  Form()->LogView()->selectRow(0);
}

// F3 with the matches known: the next match from the selected row.
void BM_FindNext_Again(benchmark::State& state) {
  OpenFind(QString::fromLatin1(strWord));
  QTableView* view = Form()->LogView();
  for (auto _ : state) SendKey(view, Qt::Key_F3, QString());
  state.counters["row"] = view->currentIndex().row();
  CloseFind();
}

}  // namespace

BENCHMARK(BM_FindNext_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext_Counted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext_FilterPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext_Again)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  ShowLogWindow(BenchMessages(BenchRecords()));
  return RunBenchmarks(argc, argv);
}
