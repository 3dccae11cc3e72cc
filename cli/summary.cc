// The counts of a run's outcomes and its summary line.
#include "cli/summary.h"

#include "cli/messages.h"

namespace quorvel {
namespace {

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
  const SummaryWords& words = mode == RunMode::kCheck  ? kCheckSummaryWords
                              : mode == RunMode::kDiff ? kDiffSummaryWords
                                                       : kSortSummaryWords;
  std::string line = Grouped(counts_[0]) + " " +
                     std::string(counts_[0] == 1 ? kSummaryUnit : kSummaryUnits) + " " + words[0];
  for (size_t k = 1; k < counts_.size(); ++k) {
    if (counts_[k] != 0) line += ", " + Grouped(counts_[k]) + " " + words[k];
  }
  return line + "\n";
}

}  // namespace quorvel
