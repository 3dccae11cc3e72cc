// The work queue: every job runs, the owner waits only for the one it asks
// for, and a job's throw reaches it.
#include "cli/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

#include "env/parallel.h"

namespace quorvel {
namespace {

TEST(WorkQueue, RunsEachJobOnceAddedOneAtATimeOrMany) {
  // Waited for as each is added (the lanes idle in between), or only the
  // last of many; fewer and more jobs than wake a lane at once.
  for (const size_t jobs : {1, 3, 40}) {
    for (const bool each : {true, false}) {
      std::vector<std::atomic<int>> ran(jobs);
      WorkQueue queue;
      size_t last = 0;
      for (size_t k = 0; k < jobs; ++k) {
        last = queue.Add([&ran, k] { ++ran[k]; });
        EXPECT_EQ(last, k);
        if (each) queue.WaitFor(last);
      }
      queue.WaitFor(last);
      EXPECT_EQ(ran[last], 1) << jobs << " jobs";
    }
  }
}

TEST(WorkQueue, EndsByRunningTheJobsNotWaitedFor) {
  std::atomic<int> ran{0};
  {
    WorkQueue queue;
    for (int k = 0; k < 20; ++k) queue.Add([&] { ++ran; });
  }
  EXPECT_EQ(ran, 20);
}

TEST(WorkQueue, WaitsOnlyForTheJobAskedFor) {
  if (parallel::Workers() < 2) GTEST_SKIP() << "one lane runs the jobs one after another";
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  std::atomic<bool> later_ran{false};
  WorkQueue queue;
  queue.Add([released] { released.wait(); });
  const size_t later = queue.Add([&] { later_ran = true; });
  queue.WaitFor(later);  // on another lane, while the first still waits
  EXPECT_TRUE(later_ran);
  go.set_value();
}

TEST(WorkQueue, GivesAJobsThrowToTheOwnerOnceAndRunsTheRest) {
  std::atomic<int> ran{0};
  WorkQueue queue;
  const size_t throwing = queue.Add([] { throw std::runtime_error("job failed"); });
  EXPECT_THROW(queue.WaitFor(throwing), std::runtime_error);
  const size_t next = queue.Add([&] { ++ran; });
  EXPECT_NO_THROW(queue.WaitFor(next));
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace quorvel
