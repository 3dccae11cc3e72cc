// The guard of temporary files used from many threads at once (built with
// ThreadSanitizer too, by make tsan).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "env/interrupt_cleanup_posix.h"

namespace quorvel {
namespace {

// Many threads register and unregister files at once, three at a time each,
// more in all than a handful, let go in another order than taken: each
// finds every file it registered, once.
TEST(TempFileGuardTest, ThreadsRegisteringAndUnregisteringAtOnceEachFindTheirOwn) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 300;
  std::vector<int> lost(kThreads, 0), found_twice(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> names;
        for (int k = 0; k < 3; ++k) {
          names.push_back("/nowhere/.t" + std::to_string(t) + "-" + std::to_string(round) + "-" +
                          std::to_string(k));
          const Uninterruptible step;
          RegisterTempFile(names.back());
        }
        for (size_t k : {1, 0, 2}) lost[t] += UnregisterTempFile(names[k]) ? 0 : 1;
        found_twice[t] += UnregisterTempFile(names[0]) ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(lost[t], 0) << "thread " << t;
    EXPECT_EQ(found_twice[t], 0) << "thread " << t;
  }
}

}  // namespace
}  // namespace quorvel
