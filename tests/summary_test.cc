// The summary line of a run of quorvel-sort.
#include "cli/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"

namespace quorvel {
namespace {

// One tally and the line expected for it. An outcome missing from `counts` is never given to the
// tally, so a case also fixes which parts the line leaves out: "NoneSorted" counts no kChanged,
// yet its line must still begin with "0 units sorted".
struct SummaryCase {
  const char* name;
  RunMode mode;
  std::vector<std::pair<Outcome, size_t>> counts;
  const char* summary;
};

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, NamesTheFirstOutcomeAlwaysAndTheOthersWhenAnyUnitHadThem) {
  Tally tally;
  size_t units = 0;
  for (const auto& [outcome, n] : GetParam().counts) {
    for (size_t k = 0; k < n; ++k) tally.Count(outcome);
    units += n;
  }
  // Each outcome adds to the total, failures and units without a block included: "Sort" gives 1 +
  // 2 + 3 + 4 + 5 = 15.
  EXPECT_EQ(tally.Units(), units);
  EXPECT_EQ(tally.Summary(GetParam().mode), GetParam().summary);
}

// The first number decides between "unit" and "units": 1 takes the singular, 0 and 2 the plural.
// 999 beside 1,000 pins where digit grouping starts, and 1,234,567 needs a second comma. The
// wording follows the mode: kUnchanged reads "left as they were", "in order" or "would not".
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    ::testing::Values(
        SummaryCase{"Sort",
                    RunMode::kSort,
                    {{Outcome::kChanged, 1},
                     {Outcome::kRewritten, 2},
                     {Outcome::kUnchanged, 3},
                     {Outcome::kNoBlock, 4},
                     {Outcome::kFailed, 5}},
                    "1 unit sorted, 2 rewritten, 3 left as they were, 4 without a declaration "
                    "block, 5 failed\n"},
        SummaryCase{"NoneSorted",
                    RunMode::kSort,
                    {{Outcome::kUnchanged, 2}},
                    "0 units sorted, 2 left as they were\n"},
        SummaryCase{"Check",
                    RunMode::kCheck,
                    {{Outcome::kChanged, 2}, {Outcome::kUnchanged, 1}, {Outcome::kFailed, 1}},
                    "2 units not in order, 1 in order, 1 failed\n"},
        SummaryCase{"Diff",
                    RunMode::kDiff,
                    {{Outcome::kUnchanged, 1}, {Outcome::kNoBlock, 1}},
                    "0 units would change, 1 would not, 1 without a declaration block\n"},
        SummaryCase{
            "Thousands",
            RunMode::kSort,
            {{Outcome::kChanged, 999}, {Outcome::kUnchanged, 1000}, {Outcome::kNoBlock, 3489}},
            "999 units sorted, 1,000 left as they were, 3,489 without a declaration "
            "block\n"},
        SummaryCase{"AMillion",
                    RunMode::kCheck,
                    {{Outcome::kChanged, 1234567}},
                    "1,234,567 units not in order\n"}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
