// quorvel-sort.exe as a Windows user runs it: names that the ANSI code page
// cannot hold, in arguments, folders, form files and project files.
#include <gtest/gtest.h>

#include <filesystem>

#include "env/utf8_path.h"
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
  EXPECT_EQ(check.out, unsorted + ":7: not in order\n");

  testing::ProgramResult r = testing::RunProgram(QUORVEL_SORT_PATH, {"--backup", unit});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, unit + ": sorted\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(unit), testing::kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir.File("\u0424\u043e\u0440\u043c\u0430 \u8868.BAK")),
            testing::kTypicalUnit);
}

TEST(QuorvelSortWindowsTest, FindsFormAndProjectFilesInAFolderOfAnyScript) {
  testing::ScratchDir dir;
  const std::string folder = dir.File("\u0424\u043e\u0440\u043c\u044b");
  std::filesystem::create_directory(PathFromUtf8(folder));
  for (const char* name : {"AddressFrame.pas", "AddressFrame.dfm"}) {
    WriteBytes(folder + "\\" + name, ReadBytes(std::string(QUORVEL_FORM_SAMPLES) + "/" + name));
  }
  WriteBytes(folder + "\\quorvel.toml", "form-file = true\n");
  testing::ProgramResult r = testing::RunProgram(QUORVEL_SORT_PATH, {"--backup", folder});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, folder + "\\AddressFrame.pas: sorted\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(folder + "\\AddressFrame.BAK"),
            ReadBytes(std::string(QUORVEL_FORM_SAMPLES) + "/AddressFrame.pas"));
}

// "u.pas." is u.pas to Windows: so it is for the backup's name and in what
// the tool says; and a unit named in another letter case keeps its name.
TEST(QuorvelSortWindowsTest, NamesUnitsAsWindowsResolvesThem) {
  testing::ScratchDir dir;
  WriteBytes(dir.File("u.pas"), testing::kTypicalUnit);
  WriteBytes(dir.File("Unit1.pas"), testing::kTypicalUnit);
  testing::ProgramResult r = testing::RunProgram(
      QUORVEL_SORT_PATH, {"--backup", dir.File("u.pas."), dir.File("UNIT1.PAS")});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, dir.File("u.pas") + ": sorted\n" + dir.File("UNIT1.PAS") + ": sorted\n");
  EXPECT_EQ(r.err, "2 units sorted\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"UNIT1.BAK", "Unit1.pas", "u.BAK", "u.pas"}));
  EXPECT_EQ(ReadBytes(dir.File("u.pas")), testing::kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir.File("Unit1.pas")), testing::kTypicalUnitSorted);
}

// GitHub matches an annotation's file against the pull request's paths, which
// are split by '/': so is the name, walked or given with backslashes.
TEST(QuorvelSortWindowsTest, NamesAnAnnotationsFileWithSlashes) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "src");
  WriteBytes(dir.File("src\\a.pas"), testing::kTypicalUnit);
  testing::ProgramSetup in_dir;
  in_dir.directory = Utf8FromPath(dir.path());
  for (const char* file : {".", "src\\a.pas", ".\\src\\a.pas"}) {
    testing::ProgramResult r = testing::RunProgram(
        QUORVEL_SORT_PATH, {"--check", "--format=github", "--no-summary", file}, in_dir);
    EXPECT_EQ(r.exit_status, 1) << file;
    EXPECT_EQ(r.out, "::error file=src/a.pas,line=7,title=quorvel-sort::not in order\n") << file;
    EXPECT_EQ(r.err, "") << file;
  }
}

}  // namespace
}  // namespace quorvel
