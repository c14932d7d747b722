// Work split over threads: the log file's reading and writing and the expression filter's pass
// each hand their pieces to ParallelFor, sized from the cores this process may run on.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

// The cores this process may run on (its CPU affinity, as taskset or a container sets it), at
// least 1. The machine's count would start threads that only wait for a core.
inline unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return unsigned(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1u;
}

// Runs Work(iTask, iWorker) once for every task 0..iTasks-1 and returns when all are done. Tasks
// are handed out in order to at most iThreads workers (0: UsableCores()); the calling thread is
// worker 0, so with one worker, or one task, no thread is started. A worker that throws stops
// taking tasks; the first exception is thrown again here once every worker has ended.
template <class F>
void ParallelFor(int64_t iTasks, unsigned iThreads, F&& Work) {
  if (iTasks <= 0) return;
  if (iThreads == 0) iThreads = UsableCores();
  const unsigned workers = unsigned(std::min<int64_t>(iThreads, iTasks));
  if (workers <= 1) {
    for (int64_t t = 0; t < iTasks; ++t) Work(t, 0u);
    return;
  }
  std::atomic<int64_t> next{0};
  std::vector<std::exception_ptr> errors(workers);
  auto run = [&](unsigned w) {
    try {
      for (int64_t t = next.fetch_add(1, std::memory_order_relaxed); t < iTasks;
           t = next.fetch_add(1, std::memory_order_relaxed))
        Work(t, w);
    } catch (...) {
      errors[w] = std::current_exception();
    }
  };
  {
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    // Joined before leaving, also when starting a thread fails.
    struct TJoin {
      std::vector<std::thread>& FThreads;
      ~TJoin() {
        for (auto& t : FThreads)
          if (t.joinable()) t.join();
      }
    } join{threads};
    try {
      for (unsigned w = 1; w < workers; ++w) threads.emplace_back(run, w);
    } catch (...) {
      // No thread for the rest: the workers that run take their tasks.
    }
    run(0);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}
