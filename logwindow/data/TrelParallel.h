// Work split over threads: the log file's reading and writing and the expression filter's pass
// each hand their pieces to ParallelFor, sized from the cores this process may run on.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>
#include <utility>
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

// Work(iTask, iWorker) for every task 0..iTasks-1, handed out in order to at most iThreads workers
// (0: UsableCores()). The workers other than worker 0 start at once on threads of their own; the
// calling thread is worker 0 and takes its share only in Finish, so that it may do something
// else first while they work. With one worker, or one task, no thread is started and Finish does
// it all. A worker that throws stops taking tasks; Finish throws the first exception again once
// every worker has ended. The destructor waits for the workers (the work must outlive them).
template <class F>
class TParallelTasks {
 public:
  TParallelTasks(int64_t iTasks, unsigned iThreads, F Work) : FTasks(iTasks), FWork(std::forward<F>(Work)) {
    if (iTasks <= 0) return;
    if (iThreads == 0) iThreads = UsableCores();
    FWorkers = unsigned(std::min<int64_t>(iThreads, iTasks));
    if (FWorkers <= 1) return;
    FErrors.resize(FWorkers);
    FThreads.resize(FWorkers - 1);
    // Worker 1 starts the others before it takes tasks, so that the calling thread is not held
    // up by starting a thread a core (a few hundred microseconds on many cores).
    try {
      FThreads[0] = std::thread([this] {
        try {
          for (unsigned w = 2; w < FWorkers; ++w) FThreads[w - 1] = std::thread([this, w] { Run(w); });
        } catch (...) {
          // No thread for the rest: the workers that run take their tasks.
        }
        Run(1);
      });
    } catch (...) {
      // No thread at all: the calling thread takes every task.
    }
  }
  ~TParallelTasks() { Join(); }
  TParallelTasks(const TParallelTasks&) = delete;
  TParallelTasks& operator=(const TParallelTasks&) = delete;

  // Worker 0's share, then the others awaited; at most once.
  void Finish() {
    if (FFinished) return;
    FFinished = true;
    if (FTasks <= 0) return;
    if (FWorkers <= 1) {
      for (int64_t t = 0; t < FTasks; ++t) FWork(t, 0u);
      return;
    }
    Run(0);
    Join();
    for (const std::exception_ptr& e : FErrors)
      if (e) std::rethrow_exception(e);
  }

 private:
  void Run(unsigned w) {
    try {
      for (int64_t t = FNext.fetch_add(1, std::memory_order_relaxed); t < FTasks;
           t = FNext.fetch_add(1, std::memory_order_relaxed))
        FWork(t, w);
    } catch (...) {
      FErrors[w] = std::current_exception();
    }
  }
  void Join() {
    // Worker 1 first: once it has ended, every thread it started is in FThreads.
    for (auto& t : FThreads)
      if (t.joinable()) t.join();
  }

  const int64_t FTasks;
  F FWork;
  unsigned FWorkers = 0;
  bool FFinished = false;
  std::atomic<int64_t> FNext{0};
  std::vector<std::exception_ptr> FErrors;
  std::vector<std::thread> FThreads;
};

// Runs Work(iTask, iWorker) once for every task 0..iTasks-1 and returns when all are done, as
// TParallelTasks hands them out; the calling thread is worker 0.
template <class F>
void ParallelFor(int64_t iTasks, unsigned iThreads, F&& Work) {
  TParallelTasks<F&> tasks(iTasks, iThreads, Work);
  tasks.Finish();
}
