// quorvel-sort.exe as a Windows user runs it: arguments that the ANSI code
// page cannot hold, and output that is the same bytes as on other systems.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

TEST(QuorvelSortWindowsTest, TakesNamesInAnyScriptAndPrintsThemAsUtf8) {
  testing::ScratchDir dir;
  const std::string unit = dir.File("\u0424\u043e\u0440\u043c\u0430 \u8868.pas");
  const std::string unsorted = dir.File("\u00c4rger.pas");
  WriteBytes(unit, testing::kTypicalUnit);
  WriteBytes(unsorted, testing::kTypicalUnit);
  testing::ProgramResult check = testing::RunProgram(QUORVEL_SORT_PATH, {"--check", unsorted});
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_EQ(check.out, unsorted + ": not sorted\n");

  testing::ProgramResult r = testing::RunProgram(QUORVEL_SORT_PATH, {unit});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, unit + ": sorted\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(unit), testing::kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir.File("\u0424\u043e\u0440\u043c\u0430 \u8868.BAK")),
            testing::kTypicalUnit);
}

}  // namespace
}  // namespace quorvel
