// --diff's unified diff must read as GNU diff -u prints it.
#include "cli/unified_diff.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace quorvel {
namespace {

struct DiffCase {
  const char* name;
  std::vector<std::string_view> before, after;
  std::string hunks;  // what follows the two header lines
};

class UnifiedDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffTest, PrintsHunksAsGnuDiffDoes) {
  const DiffCase& c = GetParam();
  EXPECT_EQ(UnifiedDiff("U.pas", c.before, c.after), "--- U.pas\n+++ U.pas\n" + c.hunks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedDiffTest,
    ::testing::Values(DiffCase{"Swap", {"a", "b"}, {"b", "a"}, "@@ -1,2 +1,2 @@\n-a\n b\n+a\n"},
                      DiffCase{"ApartHunks",
                               {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"},
                               {"a", "X", "c", "d", "e", "f", "g", "h", "i", "j", "k", "Y", "m"},
                               "@@ -1,5 +1,5 @@\n a\n-b\n+X\n c\n d\n e\n"
                               "@@ -9,5 +9,5 @@\n i\n j\n k\n-l\n+Y\n m\n"},
                      DiffCase{"MergedHunks",
                               {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
                               {"a", "X", "c", "d", "e", "f", "g", "Y", "i"},
                               "@@ -1,9 +1,9 @@\n a\n-b\n+X\n c\n d\n e\n f\n g\n-h\n+Y\n i\n"}),
    testing::CaseName());

TEST(UnifiedDiffTest, EqualLinesGiveNoDiff) {
  std::vector<std::string_view> lines = {"a", "b"};
  EXPECT_EQ(UnifiedDiff("U.pas", lines, lines), "");
}

}  // namespace
}  // namespace quorvel
