// What the pool takes from Windows: the CPUs a process may use (those of
// its affinity mask); no fork().
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "env/at_fork.h"
#include "env/parallel.h"

namespace quorvel::parallel {

std::size_t UsableCpus() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace quorvel::parallel

namespace quorvel {

void AtFork(void (*)(), void (*)(), void (*)()) {}

}  // namespace quorvel
