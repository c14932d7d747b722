// Named filters over every record of the run, in the shown window: switching an "out" filter on
// (the rows it leaves worked out and the list told), against one pass of its expression and the
// hiding of the category of the same rows (the rows built again and the list told); and the last key of a word typed
// into the list with that filter on (the pass over the rows it leaves), against the same key with none on.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchSupport.h"
#include "TrelRegExFilter.h"

namespace {

const char* const strOut = "EditorNotifier";
const char* const strWord = "AfterSave";

TLogNamedFilters Filters(bool boolOn) {
  TLogNamedFilters f;
  f.Add({QStringLiteral("no editor"), QString::fromLatin1(strOut), true, boolOn});
  return f;
}

void BM_NamedFilterOn_Ours(benchmark::State& state) {
  TLogRows& rows = Form()->Rows();
  for (auto _ : state) {
    rows.SetNamedFilters(Filters(true));
    state.PauseTiming();
    rows.SetNamedFilters(Filters(false));
    state.ResumeTiming();
  }
  rows.SetNamedFilters(TLogNamedFilters());
}

// The floor: one filter pass of its expression over every row, and the same rows left by hiding
// their category (the rows built again, the list told).
void BM_NamedFilterOn_Baseline(benchmark::State& state) {
  TLogRows& rows = Form()->Rows();
  const std::vector<int32_t> all = rows.Visible().RowRecords();
  for (auto _ : state) {
    const TRegExFilterEngine engine(QString::fromLatin1(strOut));
    benchmark::DoNotOptimize(MatchStoreRows(engine, rows.MessageList(), all).FMatched.data());
    rows.ToggleCategory(kivEditorNotifier);
    rows.RebuildRows();
    state.PauseTiming();
    rows.ToggleCategory(kivEditorNotifier);
    rows.RebuildRows();
    state.ResumeTiming();
  }
}

// The last key of the word, as the list hands it to the rows: one pass.
void KeyPress(benchmark::State& state, bool boolNamed) {
  TLogRows& rows = Form()->Rows();
  rows.SetNamedFilters(Filters(boolNamed));
  TimeLastKeyPass(state, QString::fromLatin1(strWord));
  rows.SetNamedFilters(TLogNamedFilters());
}
void BM_KeyPress_NamedOn(benchmark::State& state) { KeyPress(state, true); }
void BM_KeyPress_NamedOff(benchmark::State& state) { KeyPress(state, false); }

}  // namespace

BENCHMARK(BM_NamedFilterOn_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamedFilterOn_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPress_NamedOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyPress_NamedOff)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  ShowLogWindow(BenchMessages(BenchRecords()));
  return RunBenchmarks(argc, argv);
}
