// In-process figures of the sort run, on units from the generator; they
// explain the whole-process figures that scripts/bench takes with hyperfine.
//
//   F1/run_in_memory, F1/floor_in_memory  the run on a unit of --huge=N
//       component lines (default 1,000,000) against reading it once and
//       writing it twice, all in memory, so without the disk.
//   F1c/run_in_memory  the same run on that unit with 20% of its lines
//       accented, the CPU work that F1d compares with F1/run_in_memory.
//   F2/warm  the run in memory on --f2-small=N and --f2-large=N lines
//       (default 100,000 and 10,000,000), each size warmed up first and with
//       freed memory kept for reuse: every size in the same steady state, so
//       the difference from the cold figure is what fresh pages cost. Run it
//       with --keep-freed-memory=1.
//   Gate/plain|large/ascii|accented|natural  the run in memory on units of
//       8 to 1,000,000 component lines, the large-unit machinery forced
//       off (plain) or on (large), on ASCII lines, with 20% accented, or in
//       natural order (ICU): where the two cross places kLargeUnitLines.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "bench/unit_generator.h"
#include "env/atomic_file.h"
#include "env/env.h"
#include "helpers/mem_env.h"
#include "pascal/large_unit.h"
#include "pascal/unit_text.h"
#include "sort/line_writers.h"
#include "sort/sort_form_unit.h"

namespace {

constexpr std::uint64_t kSeed = 1;

// The generated unit with `components` lines, `accented` percent of them
// accented, made once.
const std::string& Unit(std::size_t components, unsigned accented = 0) {
  static std::map<std::pair<std::size_t, unsigned>, std::string> units;
  auto it = units.find({components, accented});
  if (it == units.end()) {
    quorvel::bench::Rng rng(kSeed);
    it = units
             .emplace(std::pair(components, accented),
                      quorvel::bench::FormUnit(rng, components, accented))
             .first;
  }
  return it->second;
}

// The file work of a sort run alone: read once, write the backup, write the unit.
void IoFloor(quorvel::Env& env, const std::string& name, const std::string& backup) {
  std::string bytes;
  quorvel::FileInfo info;
  if (!env.ReadFile(name, &bytes, &info).ok()) throw std::runtime_error("cannot read " + name);
  const quorvel::UnitText unit(std::move(bytes));
  for (const std::string& target : {backup, name}) {
    quorvel::PreparedFile(env, target, quorvel::AtomicWrite())
        .Fill(quorvel::AsReadWriter(unit, quorvel::LineEnds::kCrLf))
        .Commit();
  }
}

void InMemory(benchmark::State& state, bool full, unsigned accented) {
  const std::size_t components = std::size_t(state.range(0));
  quorvel::MemEnv env;
  quorvel::SortOptions options;
  options.env = &env;
  for (auto _ : state) {
    // Every run starts from the unsorted unit.
    state.PauseTiming();
    env.SetFile("Unit1.pas", Unit(components, accented));
    state.ResumeTiming();
    if (full) {
      if (!quorvel::SortFormUnit("Unit1.pas", options)) state.SkipWithError("no block");
    } else {
      IoFloor(env, "Unit1.pas", "Unit1.BAK");
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

// The run in memory on range(0) component lines, `accented` percent of them
// accented, the large-unit machinery forced one way.
void Gate(benchmark::State& state, quorvel::UnitPath path, unsigned accented, bool natural) {
  const quorvel::ForcedUnitPath forced(path);
  quorvel::MemEnv env;
  quorvel::SortOptions options;
  options.env = &env;
  options.natural = natural;
  const std::string& unit = Unit(std::size_t(state.range(0)), accented);
  for (auto _ : state) {
    state.PauseTiming();
    env.SetFile("Unit1.pas", unit);
    state.ResumeTiming();
    if (!quorvel::SortFormUnit("Unit1.pas", options)) state.SkipWithError("no block");
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}

// Removes the flag `--name=N` from the arguments and returns N, or fallback.
std::int64_t TakeSize(int& argc, char** argv, std::string_view name, std::int64_t fallback) {
  const std::string flag = "--" + std::string(name) + "=";
  std::int64_t value = fallback;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with(flag)) {
      value = std::strtoll(argv[i] + flag.size(), nullptr, 10);
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t huge = TakeSize(argc, argv, "huge", 1'000'000);
  const std::int64_t small = TakeSize(argc, argv, "f2-small", 100'000);
  const std::int64_t large = TakeSize(argc, argv, "f2-large", 10'000'000);
  const bool keep_freed_memory = TakeSize(argc, argv, "keep-freed-memory", 0) != 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RegisterBenchmark("F1/floor_in_memory", InMemory, false, 0)
      ->Arg(huge)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("F1/run_in_memory", InMemory, true, 0)
      ->Arg(huge)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("F1c/run_in_memory", InMemory, true, 20)
      ->Arg(huge)
      ->Iterations(1)
      ->UseRealTime();
  benchmark::RegisterBenchmark("F2/warm", InMemory, true, 0)
      ->Arg(small)
      ->Arg(large)
      ->MinWarmUpTime(0.2)
      ->MinTime(0.2)
      ->UseRealTime();
  for (const auto& [path, name] : {std::pair(quorvel::UnitPath::kPlain, "plain"),
                                   std::pair(quorvel::UnitPath::kLarge, "large")}) {
    for (const auto& [kind, accented, natural, largest] :
         {std::tuple("ascii", 0u, false, 1'000'000), std::tuple("accented", 20u, false, 1'000'000),
          std::tuple("natural", 0u, true, 300'000)}) {
      const std::string title = std::string("Gate/") + name + "/" + kind;
      auto* mark = benchmark::RegisterBenchmark(title.c_str(), Gate, path, accented, natural);
      for (int lines :
           {8, 16, 32, 64, 100, 200, 300, 1'000, 10'000, 50'000, 100'000, 300'000, 1'000'000}) {
        if (lines <= largest) mark->Arg(lines);
      }
      mark->MinTime(0.2)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
  }
  // For the warm figure, freed memory stays in the process instead of going
  // back to the system (for every benchmark of this process).
  if (keep_freed_memory) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
