// How many threads the pool may use: the process's CPU affinity and its
// cgroup's CPU quota.
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "env/parallel.h"

namespace quorvel::parallel {
namespace {

TEST(CpusOfQuota, RoundsTheQuotaUpAndReadsNoQuotaAsNone) {
  const struct {
    std::string text;
    std::optional<std::size_t> cpus;
  } cases[] = {
      {"200000 100000\n", 2}, {"150000 100000\n", 2}, {"50000 100000", 1},
      {"100000 100000\n", 1}, {"max 100000\n", {}},   {"", {}},
      {"100000\n", {}},       {"100000 0\n", {}},     {"0 100000\n", {}},
      {"-1 100000\n", {}},    {"1 2 3\n", {}},        {"99999999999999999999999 1\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CpusOfQuota(c.text), c.cpus) << c.text;
}

// Pinned to one CPU of those it may use (as by `taskset -c`), a process
// counts one, and with two, two; asked in a process of its own.
TEST(UsableCpus, FollowTheAffinity) {
  cpu_set_t allowed;
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const auto pinned_to = [&](int wanted) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &set);
        ++taken;
      }
    }
    if (::sched_setaffinity(0, sizeof set, &set) != 0) std::exit(100);
    std::exit(static_cast<int>(std::min<std::size_t>(UsableCpus(), 99)));
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(pinned_to(1), ::testing::ExitedWithCode(1), "");
  if (CPU_COUNT(&allowed) >= 2) {
    EXPECT_EXIT(pinned_to(2), ::testing::ExitedWithCode(2), "");
  }
  EXPECT_LE(UsableCpus(), static_cast<std::size_t>(CPU_COUNT(&allowed)));
}

// The quota of the process's cgroup or of one above it, whichever is less;
// none where no cpu.max sets one, or where the system has no v2 hierarchy.
TEST(CgroupQuotaCpus, TakesTheLeastQuotaUpToTheRoot) {
  const std::filesystem::path mount =
      std::filesystem::temp_directory_path() / ("quorvel-cgroup-" + std::to_string(::getpid()));
  std::filesystem::create_directories(mount / "ci" / "job" / "step");
  const auto set = [&](const std::filesystem::path& group, const char* text) {
    std::ofstream(mount / group / "cpu.max") << text;
  };
  set(".", "max 100000\n");
  const std::string v2 = "1:cpu:/ignored\n0::/ci/job/step\n";
  EXPECT_EQ(CgroupQuotaCpus(v2, mount.string()), std::nullopt);
  set("ci", "400000 100000\n");
  EXPECT_EQ(CgroupQuotaCpus(v2, mount.string()), 4u);
  set("ci/job/step", "250000 100000\n");
  EXPECT_EQ(CgroupQuotaCpus(v2, mount.string()), 3u);
  set("ci/job", "100000 100000\n");
  EXPECT_EQ(CgroupQuotaCpus(v2, mount.string()), 1u);
  EXPECT_EQ(CgroupQuotaCpus("0::/\n", mount.string()), std::nullopt) << "the root's max";
  EXPECT_EQ(CgroupQuotaCpus("4:cpu:/ci\n", mount.string()), std::nullopt) << "v1 only";
  std::filesystem::remove_all(mount);
}

}  // namespace
}  // namespace quorvel::parallel
