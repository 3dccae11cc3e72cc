// The guard of temporary files used from many threads at once: what each
// registers and unregisters, and what a signal then removes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "env/interrupt_cleanup_posix.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace quorvel {
namespace {

using testing::ScratchDir;
using ::testing::UnorderedElementsAreArray;
using testing::WriteBytes;

// Many threads register and unregister files at once, three at a time each,
// let go in another order than taken; each keeps its last three, more than
// a handful in all. A signal then removes exactly those, and none of the
// files unregistered, whoever registered them.
TEST(TempFileGuardTest, ASignalRemovesTheFilesEveryThreadStillHasRegistered) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 300;
  ScratchDir dir;
  std::vector<std::string> kept, live;
  std::vector<std::vector<std::string>> kept_of(kThreads), live_of(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> names;
        for (int k = 0; k < 3; ++k) {
          names.push_back(dir.File(".t" + std::to_string(t) + "-" + std::to_string(round) + "-" +
                                   std::to_string(k)));
          // Made, then registered, as NewTempFile does.
          if (round >= kRounds - 2) WriteBytes(names.back(), "x");
          const Uninterruptible step;
          RegisterTempFile(names.back());
        }
        if (round == kRounds - 1) {
          live_of[t] = names;
          break;
        }
        for (int k : {1, 0, 2}) UnregisterTempFile(names[static_cast<size_t>(k)]);
        if (round == kRounds - 2) kept_of[t] = names;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    kept.insert(kept.end(), kept_of[t].begin(), kept_of[t].end());
    live.insert(live.end(), live_of[t].begin(), live_of[t].end());
  }
  const testing::ChildResult child = testing::RunInChild({}, [] {
    ::raise(SIGTERM);
    return std::string("not ended");
  });
  EXPECT_EQ(child.signal, SIGTERM) << child.report;
  std::vector<std::string> left;
  for (const std::string& name : dir.Names()) left.push_back(dir.File(name));
  EXPECT_THAT(left, UnorderedElementsAreArray(kept));
  for (const std::string& name : live) UnregisterTempFile(name);
}

}  // namespace
}  // namespace quorvel
