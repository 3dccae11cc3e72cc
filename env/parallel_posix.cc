// What the pool takes from POSIX systems: the CPUs a process may use (its
// affinity, and on Linux its cgroup's CPU quota), and fork()'s hooks.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "env/at_fork.h"
#include "env/parallel.h"

namespace quorvel::parallel {
namespace {

// The text of the file `name`, or nothing when it cannot be read.
std::optional<std::string> ReadText(const std::string& name) {
  std::ifstream file(name);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The CPUs of this process's affinity, or nothing where it cannot be had.
std::optional<std::size_t> AffinityCpus() {
#ifdef __linux__
  // Sets for ever more CPUs, until one holds them all.
  for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) return std::nullopt;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const bool got = ::sched_getaffinity(0, size, set) == 0;
    const int count = got ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got) return count > 0 ? std::optional<std::size_t>(count) : std::nullopt;
    if (errno != EINVAL) return std::nullopt;
  }
#endif
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> CgroupQuotaCpus(std::string_view proc_cgroup, const std::string& mount) {
  // The v2 hierarchy's line: "0::/PATH".
  std::istringstream lines{std::string(proc_cgroup)};
  std::string line;
  std::optional<std::string> path;
  while (std::getline(lines, line)) {
    if (line.starts_with("0::/")) path = line.substr(3);
  }
  if (!path) return std::nullopt;
  std::optional<std::size_t> fewest;
  for (std::string at = *path;; at = at.substr(0, at.rfind('/'))) {
    if (const std::optional<std::string> text = ReadText(mount + at + "/cpu.max")) {
      if (const std::optional<std::size_t> cpus = CpusOfQuota(*text)) {
        fewest = std::min(fewest.value_or(*cpus), *cpus);
      }
    }
    if (at.empty() || at == "/") break;
  }
  return fewest;
}

std::size_t UsableCpus() {
  std::size_t cpus = AffinityCpus().value_or(std::max(1u, std::thread::hardware_concurrency()));
  if (const std::optional<std::string> cgroups = ReadText("/proc/self/cgroup")) {
    if (const std::optional<std::size_t> quota = CgroupQuotaCpus(*cgroups, "/sys/fs/cgroup")) {
      cpus = std::min(cpus, *quota);
    }
  }
  return std::max<std::size_t>(cpus, 1);
}

}  // namespace quorvel::parallel

namespace quorvel {

void AtFork(void (*prepare)(), void (*parent)(), void (*child)()) {
  (void)::pthread_atfork(prepare, parent, child);
}

}  // namespace quorvel
