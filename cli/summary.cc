// The counts of a run's outcomes and its summary line.
#include "cli/summary.h"

namespace quorvel {
namespace {

// The summary's words for each outcome, by mode; the first counts "units".
using Words = std::array<const char*, 5>;
constexpr Words kSortWords = {"sorted", "rewritten", "left as they were",
                              "without a declaration block", "failed"};
constexpr Words kCheckWords = {"not in order", "", "in order", "without a declaration block",
                               "failed"};
constexpr Words kDiffWords = {"would change", "", "would not", "without a declaration block",
                              "failed"};

// `n` with a comma between each group of three digits.
std::string Grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (size_t k = digits.size(); k > 3; k -= 3) digits.insert(k - 3, ",");
  return digits;
}

}  // namespace

size_t Tally::Units() const {
  size_t units = 0;
  for (size_t n : counts_) units += n;
  return units;
}

std::string Tally::Summary(RunMode mode) const {
  const Words& words = mode == RunMode::kCheck  ? kCheckWords
                       : mode == RunMode::kDiff ? kDiffWords
                                                : kSortWords;
  std::string line = Grouped(counts_[0]) + (counts_[0] == 1 ? " unit " : " units ") + words[0];
  for (size_t k = 1; k < counts_.size(); ++k) {
    if (counts_[k] != 0) line += ", " + Grouped(counts_[k]) + " " + words[k];
  }
  return line + "\n";
}

}  // namespace quorvel
