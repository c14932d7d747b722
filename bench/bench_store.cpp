// Memory per record of the store, against the message's UTF-8 size.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "TrelMsgNotificationList.h"

namespace {
const size_t iRecords = BenchRecords();

void BM_MemoryPerRecord_Ours(benchmark::State& state) {
  const auto lines = BenchMessages(iRecords);
  double perRecord = 0;
  for (auto _ : state) {
    TMsgNotificationList store;
    for (const TBenchMessage& l : lines) store.Add(45000.5, l.FText, l.FCategory);
    perRecord = double(store.MemoryUsage()) / double(iRecords);
    benchmark::DoNotOptimize(store.Count());
  }
  state.counters["bytes_per_record"] = perRecord;
}
BENCHMARK(BM_MemoryPerRecord_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryPerRecord_Baseline(benchmark::State& state) {
  const auto lines = BenchMessages(iRecords);
  double perRecord = 0;
  for (auto _ : state) {
    size_t bytes = 0;
    for (const TBenchMessage& l : lines) bytes += size_t(l.FText.toUtf8().size());
    perRecord = double(bytes) / double(iRecords);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_per_record"] = perRecord;
}
BENCHMARK(BM_MemoryPerRecord_Baseline)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
