// What changed between two sides of a million records each, in memory: B is A with 10,000 lines
// replaced at positions drawn with a fixed seed (20,000 differences), for the repeated log and for
// the log with every line distinct (TREL_BENCH_UNIQUE=1). The kinds table of the two sides (each
// has counted its texts as it was read), against one filter pass over one side's records; both
// sides read from the store, beside it; the aligned sequence (the whole comparison: the lines numbered, the
// kinds counted, the edit script), against the whole process of GNU diff --minimal on the same
// lines written to two files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "TrelLogCompare.h"
#include "TrelMsgNotificationList.h"
#include "TrelRegExFilter.h"

namespace {
TMsgNotificationList* GStore = nullptr;
TLogCompareSide* GA = nullptr;
TLogCompareSide* GB = nullptr;
QString GFileA, GFileB;

void BM_CompareKinds_Ours(benchmark::State& state) {
  size_t n = 0;
  for (auto _ : state) n = TLogCompare::KindCounts(*GA, *GB).size();
  state.counters["kinds_differing"] = double(n);
}

// The floor: one filter pass of a word over one side's records.
void BM_CompareKinds_FilterPass(benchmark::State& state) {
  const TRegExFilterEngine engine(QStringLiteral("AfterSave"));
  for (auto _ : state) benchmark::DoNotOptimize(MatchStoreRows(engine, *GStore, GA->FRecords).FMatched.data());
}

// Both sides read from the store's records (what the kinds table and the sequence start from).
void BM_CompareSides_Ours(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(TLogCompareSide::FromRecords(*GStore, GA->FRecords, QStringLiteral("A")).FLines.data());
    benchmark::DoNotOptimize(TLogCompareSide::FromRecords(*GStore, GB->FRecords, QStringLiteral("B")).FLines.data());
  }
}

void BM_CompareSequence_Ours(benchmark::State& state) {
  int64_t edits = 0;
  bool approximate = false;
  for (auto _ : state) {
    const TLogComparison r = TLogCompare::Compare(*GA, *GB, {});
    edits = TLogDiff::EditCount(r.FScript);
    approximate = r.FApproximate;
  }
  state.counters["differences"] = double(edits);
  if (approximate) state.SkipWithError("the comparison passed its bound");
}

// GNU diff, the whole process, on the same lines in two files.
void BM_CompareSequence_Diff(benchmark::State& state) {
  const QByteArray cmd = "LC_ALL=C diff --minimal '" + QFile::encodeName(GFileA) + "' '" + QFile::encodeName(GFileB) +
                         "' | grep -c '^[<>]'";
  int count = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    FILE* f = popen(cmd.constData(), "r");
    if (!f || fscanf(f, "%d", &count) != 1) state.SkipWithError("diff failed");
    if (f) pclose(f);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["differences"] = count;
}
}  // namespace

BENCHMARK(BM_CompareKinds_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareKinds_FilterPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareSides_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareSequence_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareSequence_Diff)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  BenchEnvironment();
  QApplication app(argc, argv);
  const size_t n = BenchRecords();
  const std::vector<TBenchMessage> msgs = BenchMessages(n);
  // One store holds both sides, as two sessions of one log do: A the first n records, B the next n.
  TMsgNotificationList store;
  std::mt19937 rng(38);
  std::vector<QString> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = msgs[i].FText;
  const size_t replaced = std::min<size_t>(10000, n / 10);
  for (size_t k = 0; k < replaced;) {
    const size_t at = rng() % n;
    if (b[at] != msgs[at].FText) continue;  // each position once
    // A line A does not hold: of twenty kinds in the repeated log, its own in the distinct one.
    QString t = QString::fromLatin1("IOTAIDENotifier.Replaced%1 = Line: %2").arg(k % 20).arg(k % 20);
    NumberLine(t, at, BenchLog());
    b[at] = t;
    ++k;
  }
  std::vector<int32_t> ra, rb;
  QByteArray fa, fb;
  for (size_t i = 0; i < n; ++i) {
    ra.push_back(store.Add(double(i), msgs[i].FText, msgs[i].FCategory).Value());
    fa += msgs[i].FText.toUtf8() + '\n';
  }
  for (size_t i = 0; i < n; ++i) {
    rb.push_back(store.Add(double(n + i), b[i], msgs[i].FCategory).Value());
    fb += b[i].toUtf8() + '\n';
  }
  TLogCompareSide A = TLogCompareSide::FromRecords(store, ra, QStringLiteral("A"));
  TLogCompareSide B = TLogCompareSide::FromRecords(store, rb, QStringLiteral("B"));
  GStore = &store;
  GA = &A;
  GB = &B;
  GFileA = BenchHomePath() + QStringLiteral("/compare-a.txt");
  GFileB = BenchHomePath() + QStringLiteral("/compare-b.txt");
  for (const auto& [file, bytes] : {std::pair{GFileA, fa}, std::pair{GFileB, fb}}) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
  }
  return RunBenchmarks(argc, argv);
}
