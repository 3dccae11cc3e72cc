// --diff's unified diff must read as GNU diff -u prints it, and patch(1) must
// apply it, whatever the line ends and however large the reordering.
#include "cli/unified_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/support/case_name.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/unified_diff_text.h"

namespace quorvel {
namespace {

using testing::UnifiedDiff;

// Compares the text UnifiedDiff returns with exact expected output, then checks large diffs by
// applying them. Small cases run through one parameterized test that spells out the hunks, while
// separate tests cover quoting of names in the header and equal texts. Large cases build a block
// and a reordered copy, diff the two and hand the result to patch, whose output must equal the
// reordered text byte for byte.
struct DiffCase {
  const char* name;
  std::string before, after;
  std::string hunks;  // what follows the two header lines
};

class UnifiedDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffTest, PrintsHunksAsGnuDiffDoes) {
  const DiffCase& c = GetParam();
  EXPECT_EQ(UnifiedDiff("U.pas", c.before, c.after), "--- U.pas\n+++ U.pas\n" + c.hunks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnifiedDiffTest,
    ::testing::Values(
        DiffCase{"Swap", "a\nb\n", "b\na\n", "@@ -1,2 +1,2 @@\n-a\n b\n+a\n"},
        DiffCase{"ApartHunks", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n",
                 "a\nX\nc\nd\ne\nf\ng\nh\ni\nj\nk\nY\nm\n",
                 "@@ -1,5 +1,5 @@\n a\n-b\n+X\n c\n d\n e\n"
                 "@@ -9,5 +9,5 @@\n i\n j\n k\n-l\n+Y\n m\n"},
        DiffCase{"MergedHunks", "a\nb\nc\nd\ne\nf\ng\nh\ni\n", "a\nX\nc\nd\ne\nf\ng\nY\ni\n",
                 "@@ -1,9 +1,9 @@\n a\n-b\n+X\n c\n d\n e\n f\n g\n-h\n+Y\n i\n"},
        DiffCase{"CarriageReturnsArePrinted", "a\r\nb\r\nc\r\n", "b\r\na\r\nc\r\n",
                 "@@ -1,3 +1,3 @@\n-a\r\n b\r\n+a\r\n c\r\n"},
        DiffCase{"LineEndsAloneDiffer", "a\nb\n", "a\r\nb\r\n",
                 "@@ -1,2 +1,2 @@\n-a\n-b\n+a\r\n+b\r\n"},
        DiffCase{"NoLineFeedAtTheEnd", "b\na\nend.", "a\nb\nend.",
                 "@@ -1,3 +1,3 @@\n-b\n a\n+b\n end.\n\\ No newline at end of file\n"},
        DiffCase{"LineFeedAdded", "b\na", "a\nb\n",
                 "@@ -1,2 +1,2 @@\n+a\n b\n-a\n\\ No newline at end of file\n"},
        DiffCase{"CarriageReturnsOnlyMakeOneLine", "b\ra\r", "a\rb\r",
                 "@@ -1 +1 @@\n-b\ra\r\n\\ No newline at end of file\n+a\rb\r\n"
                 "\\ No newline at end of file\n"},
        DiffCase{"Inserted", "a\n", "a\nb\n", "@@ -1 +1,2 @@\n a\n+b\n"},
        DiffCase{"FromNothing", "", "a\n", "@@ -0,0 +1 @@\n+a\n"}),
    testing::CaseName());

// The two header lines of a diff under `name`.
std::string HeaderOf(const std::string& name) {
  // The two texts must differ, since equal ones give an empty diff with no header to cut out.
  const std::string diff = UnifiedDiff(name, "a\n", "b\n");
  return diff.substr(0, diff.find("@@"));
}

TEST(UnifiedDiffTest, NamesPatchCanReadBack) {
  // A name with a space is followed by a tab, which marks where the name ends.
  EXPECT_EQ(HeaderOf("Form Units/U.pas"), "--- Form Units/U.pas\t\n+++ Form Units/U.pas\t\n");
  // Control characters put the name in quotes, with tab as \t and byte 1 as octal \001; a
  // backslash alone, as below, does not.
  EXPECT_EQ(HeaderOf("Tab\tU\x01.pas"), "--- \"Tab\\tU\\001.pas\"\n+++ \"Tab\\tU\\001.pas\"\n");
  EXPECT_EQ(HeaderOf("src\\U.pas"), "--- src\\U.pas\n+++ src\\U.pas\n");
}

TEST(UnifiedDiffTest, EqualTextsGiveNoDiff) {
  EXPECT_EQ(UnifiedDiff("U.pas", "a\nb\n", "a\nb\n"), "");
}

// What patch(1) makes of `before` with `diff` applied.
std::string Patched(const std::string& before, const std::string& diff) {
  testing::ScratchDir dir;
  testing::WriteBytes(dir.File("U.pas"), before);
  testing::WriteBytes(dir.File("diff"), diff);
  // The file to patch is named outright, so the header's name does not choose it, and -o leaves
  // the input as it was.
  testing::ProgramResult r = testing::RunProgram(
      "/usr/bin/patch", {"-s", "-o", dir.File("out"), dir.File("U.pas"), "-i", dir.File("diff")});
  // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  return testing::ReadBytes(dir.File("out"));
}

// Large blocks compared by text alone are replaced whole. `lines` is the
// block; `shuffled` whether it comes out of order at random (else reversed).
struct LargeCase {
  const char* name;
  size_t lines;
  // Must not be 0, as line numbers are taken modulo this: 3 gives Line0, Line1, Line2, Line0 and
  // so on.
  size_t distinct;  // distinct texts among the lines: fewer means repeats
  bool shuffled;
};

class LargeDiffTest : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeDiffTest, PatchTurnsBeforeIntoAfter) {
  const LargeCase& c = GetParam();
  std::vector<std::string> block;
  for (size_t i = 0; i < c.lines; ++i) block.push_back("    Line" + std::to_string(i % c.distinct));
  std::vector<std::string> sorted = block;
  if (c.shuffled) {
    // The fixed seed keeps the order the same from run to run.
    std::shuffle(sorted.begin(), sorted.end(), std::mt19937(7));
  } else {
    // With all lines distinct, a reversed block shares at most one line in order with the
    // original.
    std::reverse(sorted.begin(), sorted.end());
  }
  std::string before = "unit U;\r\n", after = before;
  for (size_t i = 0; i < block.size(); ++i) {
    before += block[i] + "\r\n";
    after += sorted[i] + "\r\n";
  }
  // No line end here, so the last line of both texts lacks its line feed.
  before += "end.";
  after += "end.";
  const std::string diff = UnifiedDiff("U.pas", before, after);
  // Each header line is 10 characters long, hence 20.
  EXPECT_EQ(diff.substr(0, 20), "--- U.pas\n+++ U.pas\n");
  EXPECT_EQ(Patched(before, diff), after);
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeDiffTest,
                         ::testing::Values(LargeCase{"Shuffled", 20000, 20000, true},
                                           LargeCase{"Reversed", 20000, 20000, false},
                                           LargeCase{"ManyRepeats", 20000, 3, true}),
                         testing::CaseName());

}  // namespace
}  // namespace quorvel
