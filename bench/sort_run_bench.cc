// In-process figures of the sort run, on units from the generator.
//
//   F1  the whole run on a unit of 1,000,000 component lines against the I/O
//       floor (one read and the two atomic, synced writes of the same lines),
//       on real files in --scratch=DIR; and both again in memory.
//   F2  the whole run in memory on blocks of 1,000 to 1,000,000 lines, each
//       size warmed up first and with freed memory kept for reuse, so that
//       every size is timed in the same steady state: a small block's runs
//       reuse their memory from one iteration to the next, and a large one's
//       would otherwise pay for fresh pages that the small ones never see.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "bench/unit_generator.h"
#include "sort/env.h"
#include "sort/mem_env.h"
#include "sort/sort_form_unit.h"
#include "sort/string_list.h"

namespace {

constexpr std::size_t kHugeBlock = 1'000'000;
constexpr std::uint64_t kSeed = 1;
std::string scratch;

// The generated unit with `components` lines, made once.
const std::string& Unit(std::size_t components) {
  static std::map<std::size_t, std::string> units;
  auto it = units.find(components);
  if (it == units.end()) {
    quorvel::bench::Rng rng(kSeed);
    it = units.emplace(components, quorvel::bench::FormUnit(rng, components)).first;
  }
  return it->second;
}

// Puts contents into the file `name` and onto the disk.
void Restore(const std::string& name, const std::string& contents) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size()) &&
            ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    std::perror(name.c_str());
    std::exit(2);
  }
}

// The file work of a sort run alone: read once, write the backup, write the unit.
void IoFloor(quorvel::Env& env, const std::string& name, const std::string& backup) {
  quorvel::TStringList lines;
  lines.LoadFromFile(env, name);
  lines.SaveToFile(env, backup, 0644);
  lines.SaveToFile(env, name, 0644);
}

void OnDisk(benchmark::State& state, bool full) {
  const std::string name = scratch + "/Huge.pas", backup = scratch + "/Huge.BAK";
  const std::string& unit = Unit(kHugeBlock);
  for (auto _ : state) {
    state.PauseTiming();
    Restore(name, unit);
    state.ResumeTiming();
    if (full) {
      if (!quorvel::SortFormUnit(name)) state.SkipWithError("no block");
    } else {
      IoFloor(*quorvel::Env::Default(), name, backup);
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(unit.size()));
}

void InMemory(benchmark::State& state, bool full) {
  const std::size_t components = std::size_t(state.range(0));
  quorvel::MemEnv env;
  quorvel::SortOptions options;
  options.env = &env;
  for (auto _ : state) {
    // Every run starts from the unsorted unit.
    state.PauseTiming();
    env.SetFile("Unit1.pas", Unit(components));
    state.ResumeTiming();
    if (full) {
      if (!quorvel::SortFormUnit("Unit1.pas", options)) state.SkipWithError("no block");
    } else {
      IoFloor(env, "Unit1.pas", "Unit1.BAK");
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process instead of returning it to the system.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--scratch=")) scratch = arg.substr(10);
  }
  benchmark::Initialize(&argc, argv);
  if (!scratch.empty()) {
    benchmark::RegisterBenchmark("F1/floor", OnDisk, false)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("F1/run", OnDisk, true)->Iterations(1)->UseRealTime();
  }
  benchmark::RegisterBenchmark("F1/floor_in_memory", InMemory, false)
      ->Arg(kHugeBlock)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("F1/run_in_memory", InMemory, true)
      ->Arg(kHugeBlock)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("F2/run_in_memory", InMemory, true)
      ->Arg(1'000)
      ->Arg(10'000)
      ->Arg(100'000)
      ->Arg(1'000'000)
      ->MinWarmUpTime(0.2)
      ->MinTime(0.2)
      ->UseRealTime();
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--scratch=")) {
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
