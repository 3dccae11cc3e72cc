// The thread pool's contract: every call made once, the first throw passed
// on after the others ended, work within work, and a busy pool's fallback.
#include "env/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvel::parallel {
namespace {

// Counts the calls of each k and the threads that made them.
struct Calls {
  // The vector gets its full size here and keeps it: atomics can be neither copied nor moved, so
  // it could not grow later. Every count starts at 0.
  explicit Calls(std::size_t count) : of(count) {}
  void Made(std::size_t k) {
    // The count is atomic and needs no lock; the set does, as two inserts at once would corrupt
    // it.
    ++of[k];
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
  }
  std::vector<std::atomic<int>> of;
  std::mutex mutex;
  std::set<std::thread::id> threads;
};

TEST(ParallelTest, RunEachCallsEveryIndexOnce) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
    Calls calls(count);
    RunEach(count, [&](std::size_t k) { calls.Made(k); });
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(calls.of[k], 1) << count << " at " << k;
  }
}

TEST(ParallelTest, RunEachUsesSeveralThreadsWhenThereAreSome) {
  if (Workers() < 2) GTEST_SKIP() << "one worker: nothing runs beside the caller";
  // Four calls for each worker, so 8 calls with 2 workers: enough that one thread is unlikely to
  // take them all before another wakes.
  Calls calls(Workers() * 4);
  // Each call waits until a second thread has joined, or a while has passed.
  RunEach(calls.of.size(), [&](std::size_t k) {
    calls.Made(k);
    // At most 200 turns of 1 ms, so a call gives up after about 0.2 s. If no second thread ever
    // comes, the test fails at its last line instead of hanging.
    for (int i = 0; i < 200; ++i) {
      {
        // The lock ends before the sleep; held through it, it would keep other threads out of
        // Made, the very thing waited for.
        std::lock_guard<std::mutex> lock(calls.mutex);
        if (calls.threads.size() > 1) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_GT(calls.threads.size(), 1u);
}

TEST(ParallelTest, AThrowIsPassedOnOnceEveryCallHasEnded) {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> ran{0};
  std::atomic<bool> thrown{false};
  const std::size_t count = 10000;
  try {
    RunEach(count, [&](std::size_t k) {
      ++running;
      ++ran;
      if (k == 3) {
        // The throw skips the decrement at the end of the call, so this one is taken first;
        // without it `running` would end at 1.
        --running;
        // Set before the throw, so calls begun from here on sleep 10 ms, not 50 us. Nearly 10000
        // such calls are some 100 s of sleep, or 12.5 s shared by 8 threads.
        thrown = true;
        throw std::runtime_error("piece 3");
      }
      // A call begun while the throw is on its way waits long, so that the
      // rest cannot all begin before it is seen, however slowly it unwinds.
      std::this_thread::sleep_for(thrown ? std::chrono::microseconds(10000)
                                         : std::chrono::microseconds(50));
      most = std::max(most.load(), running.load());
      --running;
    });
    FAIL() << "no throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "piece 3");
  }
  EXPECT_EQ(running, 0) << "a call still ran when the throw was passed on";
  EXPECT_LT(ran, static_cast<int>(count)) << "calls not yet begun were made after the throw";
}

TEST(ParallelTest, WorkWithinWorkRunsOnItsThread) {
  const std::size_t outer = 8;
  const std::size_t inner = 100;
  std::vector<std::atomic<int>> calls(outer * inner);
  std::atomic<int> elsewhere{0};
  RunEach(outer, [&](std::size_t o) {
    // Taken inside the outer call, since the outer calls may be on different threads: the inner
    // ones must match their own caller, not the test's thread.
    const std::thread::id mine = std::this_thread::get_id();
    RunEach(inner, [&](std::size_t i) {
      if (std::this_thread::get_id() != mine) ++elsewhere;
      // Each pair has its own counter: o = 2 and i = 5 give 205, and the last pair, 7 and 99,
      // gives 799.
      ++calls[o * inner + i];
    });
  });
  EXPECT_EQ(elsewhere, 0);
  for (std::size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(calls[k], 1) << k;
}

TEST(ParallelTest, WhileThePoolIsBusyAnotherThreadsWorkRunsOnThatThread) {
  if (Workers() < 2) GTEST_SKIP() << "one worker: there is no pool to be busy";
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool release = false;
  std::thread first([&] {
    RunEach(Workers(), [&](std::size_t) {
      std::unique_lock<std::mutex> lock(mutex);
      started = true;
      changed.notify_all();
      // The wait gives up the mutex, so further calls can enter and block here too. A wake-up with
      // `release` still false sends them back to sleep.
      changed.wait(lock, [&] { return release; });
    });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Without this wait the RunEach below could reach the pool before `first` does, and find it
    // idle.
    changed.wait(lock, [&] { return started; });
  }
  Calls calls(1000);
  // Has to return while `release` is still false: if it queued for the pool, the lines that free
  // the pool would never be reached.
  RunEach(calls.of.size(), [&](std::size_t k) { calls.Made(k); });
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  // The thread uses the mutex, the condition and both flags by reference, so it must end before
  // they go out of scope.
  first.join();
  for (std::size_t k = 0; k < calls.of.size(); ++k) EXPECT_EQ(calls.of[k], 1) << k;
  EXPECT_EQ(calls.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(ParallelTest, ForPiecesCoversTheRangeOnceOnEitherSideOfTheThreshold) {
  for (const std::size_t count : {std::size_t{0}, kParallelItems - 1, kParallelItems * 3 + 17}) {
    std::vector<std::atomic<int>> covered(count);
    ForPieces(count, [&](std::size_t begin, std::size_t end) {
      // An ASSERT here leaves only this call of the lambda, but that keeps a bad range from
      // writing past the counters.
      ASSERT_LE(begin, end);
      ASSERT_LE(end, count);
      for (std::size_t k = begin; k < end; ++k) ++covered[k];
    });
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](const auto& c) { return c == 1; }))
        << count;
  }
}

TEST(ParallelTest, SortMatchesAPlainSortOnEitherSideOfTheThreshold) {
  std::mt19937_64 random(7);
  for (const std::size_t count : {std::size_t{0}, std::size_t{100}, kParallelItems * 9 + 5}) {
    // A spread of 3 gives only the values 0, 1 and 2, thus long runs of equals; 2^40 gives almost
    // none.
    for (const std::uint64_t spread : {std::uint64_t{3}, std::uint64_t{1} << 40}) {
      std::vector<std::uint64_t> values(count);
      for (std::uint64_t& v : values) v = random() % spread;
      std::vector<std::uint64_t> expected = values;
      std::sort(expected.begin(), expected.end());
      Sort(values.begin(), values.end());
      EXPECT_EQ(values, expected) << count << " values below " << spread;
    }
  }
}

}  // namespace
}  // namespace quorvel::parallel
