#pragma once

// What became of the units of one run of quorvel-sort, counted, and the
// summary line made of the counts.

#include <array>
#include <cstddef>
#include <string>

namespace quorvel {

// What became of a unit. With --check or --diff, kChanged is a unit that
// sorting would change (for --check: reorder), kUnchanged one it would not.
enum class Outcome { kChanged, kRewritten, kUnchanged, kNoBlock, kFailed };

// What a run does with its units; it picks the summary's words.
enum class RunMode { kSort, kCheck, kDiff };

// The units of a run, counted by what became of them.
class Tally {
 public:
  // Counts one unit.
  void Count(Outcome outcome) { ++counts_[static_cast<size_t>(outcome)]; }

  // The units counted.
  size_t Units() const;

  // "3 units sorted, 805 left as they were, 2 failed\n", in the words of
  // `mode`: the count of kChanged always, each other outcome's when a unit
  // had it, each number with a comma between groups of three digits.
  std::string Summary(RunMode mode) const;

 private:
  std::array<size_t, 5> counts_{};
};

}  // namespace quorvel
