// The one helper that splits work over threads: every task done once, by at most the workers
// asked for, on the calling thread alone when one worker is enough, sized from the affinity mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "TrelParallel.h"

namespace {

TEST(ParallelFor, EveryTaskOnceByAtMostTheWorkersAsked) {
  struct {
    int64_t tasks;
    unsigned threads;
  } cases[] = {{0, 4}, {1, 4}, {5, 1}, {7, 7}, {100, 3}, {1000, 0}, {3, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tasks << " tasks, " << c.threads << " threads");
    std::vector<int> done(size_t(c.tasks), 0);
    std::mutex m;
    std::set<unsigned> workers;
    std::set<std::thread::id> threads;
    ParallelFor(c.tasks, c.threads, [&](int64_t t, unsigned w) {
      const std::lock_guard<std::mutex> lock(m);
      ++done[size_t(t)];
      workers.insert(w);
      threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), c.tasks);
    const unsigned limit = unsigned(std::min<int64_t>(c.threads ? c.threads : UsableCores(), c.tasks));
    EXPECT_LE(workers.size(), limit);
    for (unsigned w : workers) EXPECT_LT(w, limit);
    EXPECT_LE(threads.size(), workers.size());
    if (limit <= 1 && c.tasks > 0) {
      // No thread started: the calling thread does it all.
      EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
      EXPECT_EQ(workers, std::set<unsigned>{0});
    }
  }
}

TEST(ParallelFor, AThrowingTaskIsThrownAgainOnceAllHaveEnded) {
  for (unsigned threads : {1u, 4u}) {
    std::atomic<int> ran{0};
    EXPECT_THROW(ParallelFor(200, threads,
                             [&](int64_t t, unsigned) {
                               ++ran;
                               if (t == 17) throw std::runtime_error("task 17");
                             }),
                 std::runtime_error)
        << threads;
    EXPECT_GE(ran.load(), 18) << threads;
  }
}

// The work begun: the other workers do every task while the calling thread is busy elsewhere,
// and Finish then finds none left for it; without threads, Finish does them all.
TEST(ParallelTasks, TheOtherWorkersStartAtOnce) {
  for (unsigned threads : {1u, 2u, 5u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> done(300);
    std::atomic<int> count{0};
    std::set<unsigned> workers;
    std::mutex m;
    auto work = [&](int64_t t, unsigned w) {
      ++done[size_t(t)];
      ++count;
      const std::lock_guard<std::mutex> lock(m);
      workers.insert(w);
    };
    TParallelTasks<decltype(work)&> tasks(300, threads, work);
    if (threads > 1)
      while (count.load() < 300) std::this_thread::yield();
    tasks.Finish();
    EXPECT_EQ(count.load(), 300);
    for (const auto& d : done) EXPECT_EQ(d.load(), 1);
    EXPECT_EQ(workers.count(0), threads > 1 ? 0u : 1u);
    EXPECT_LE(workers.size(), threads);
  }
}

// The cores the process may run on, not the machine's: pinned to one core, the work stays on
// the calling thread.
TEST(UsableCores, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  EXPECT_EQ(UsableCores(), unsigned(CPU_COUNT(&saved)));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  struct TRestoreMask {
    cpu_set_t& FMask;
    ~TRestoreMask() { sched_setaffinity(0, sizeof(FMask), &FMask); }
  } restore{saved};
  EXPECT_EQ(UsableCores(), 1u);
  std::set<std::thread::id> threads;
  ParallelFor(50, 0, [&](int64_t, unsigned) { threads.insert(std::this_thread::get_id()); });
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
