// The sort run against real files, in what only POSIX systems have:
// permission bits, symbolic links, FIFOs and names that are no UTF-8.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sort_form_unit_fixture.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using testing::ErrorOf;
using testing::kTypicalUnit;
using testing::kTypicalUnitSorted;
using testing::ReadBytes;
using testing::SortFormUnitTest;
using testing::WriteBytes;

// stat() follows symbolic links, so the mode is that of the file a name leads to. The mask drops
// the file type and keeps the permission, setuid, setgid and sticky bits. A name that cannot be
// read gives 0, which fails a comparison with 0640.
unsigned ModeOf(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(SortFormUnitTest, KeepsTheUnitsPermissionBitsOnBothFiles) {
  WriteBytes(unit_, kTypicalUnit);
  // Under the common umask 022 a new file gets 0644, so 0640 on both files shows that the bits
  // were carried over, not defaulted.
  ASSERT_EQ(::chmod(unit_.c_str(), 0640), 0);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ModeOf(unit_), 0640u);
  EXPECT_EQ(ModeOf(backup_), 0640u);
}

TEST_F(SortFormUnitTest, RewritesTheFileALinkPointsToAndKeepsTheLink) {
  std::filesystem::create_directory(dir_.path() / "real");
  const std::string real = dir_.File("real/Form.pas");
  WriteBytes(real, kTypicalUnit);
  // A relative link target is resolved from the link's own folder, so this leads to `real`
  // whatever the working directory. The backup is named after the link and lies beside it:
  // Unit1.BAK here, not real/Form.BAK.
  std::filesystem::create_symlink("real/Form.pas", unit_);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_TRUE(std::filesystem::is_symlink(unit_));
  EXPECT_EQ(ReadBytes(real), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas", "real"));
}

TEST_F(SortFormUnitTest, NeverBacksUpAUnitOntoItselfThroughALink) {
  // Form.pas has the backup name Form.BAK, which is where the link leads. Sorting through the link
  // would overwrite the one file that should keep the text as read, so the run must refuse before
  // it writes.
  const std::string bak = dir_.File("Form.BAK");
  WriteBytes(bak, kTypicalUnit);
  // The unit is a link to its backup's name.
  std::filesystem::create_symlink("Form.BAK", dir_.File("Form.pas"));
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(dir_.File("Form.pas")); }),
            "Cannot back up " + dir_.File("Form.pas") + " onto itself");
  EXPECT_EQ(ReadBytes(bak), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Form.BAK", "Form.pas"));
}

TEST_F(SortFormUnitTest, ReplacesALinkAtTheBackupNameAndLeavesItsTargetAlone) {
  const std::string target = dir_.File("bashrc");
  WriteBytes(target, "precious\n");
  WriteBytes(unit_, kTypicalUnit);
  // Writing the backup through this link would overwrite bashrc. The link itself has to give way
  // to a regular file.
  std::filesystem::create_symlink("bashrc", backup_);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_FALSE(std::filesystem::is_symlink(backup_));
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(target), "precious\n");

  // A link at the backup name that leads to the unit itself is replaced too.
  WriteBytes(unit_, kTypicalUnit);
  // The first run left a regular file here, and create_symlink throws if the name exists.
  std::filesystem::remove(backup_);
  std::filesystem::create_symlink("Unit1.pas", backup_);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_FALSE(std::filesystem::is_symlink(backup_));
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas", "bashrc"));
}

TEST_F(SortFormUnitTest, CannotOpenWhatIsNoReadableFile) {
  std::string reason;
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }, &reason), "Cannot open file " + unit_);
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(dir_.path().string()); }, &reason),
            "Cannot open file " + dir_.path().string());
  EXPECT_EQ(reason, "Is a directory");
  // Opening a FIFO for reading normally blocks until a writer comes, so a run that opened it that
  // way would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(unit_.c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }, &reason), "Cannot open file " + unit_);
  EXPECT_EQ(reason, "Not a regular file");
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));
}

// A form file is read only as far as its header: a sparse 40 GB one takes no
// more memory than a small one, and a FIFO is refused without waiting for a
// writer.
TEST_F(SortFormUnitTest, ReadsOnlyTheHeadOfAFormFile) {
  // Both classes are out of order, OK before Logo and Memo before Label1, so the pair found
  // swapped afterwards tells which class the run chose.
  const std::string unit =
      "type\r\n  TAboutForm = class(TForm)\r\n    OK: TButton;\r\n    Logo: TImage;\r\n"
      "  end;\r\n  TForm1 = class(TForm)\r\n    Memo: TMemo;\r\n    Label1: TLabel;\r\n"
      "  end;\r\n";
  const std::string form_file = dir_.File("Unit1.dfm");
  SortOptions options;
  options.form_file = true;
  std::vector<std::string> warnings;
  options.warn = [&](const std::string& w) { warnings.push_back(w); };

  WriteBytes(unit_, unit);
  WriteBytes(form_file, "object Form1: TForm1\r\n");
  // Growing the file adds zeros that need no disk space where sparse files are supported. The ull
  // suffix matters: 40 << 30 is 42,949,672,960, too large for a 32-bit int.
  std::filesystem::resize_file(form_file, 40ull << 30);
  EXPECT_TRUE(SortFormUnit(unit_, options));
  EXPECT_THAT(warnings, ElementsAre());
  EXPECT_NE(ReadBytes(unit_).find("    Label1: TLabel;\r\n    Memo: TMemo;"), std::string::npos)
      << "the form file's class, TForm1, is sorted";

  std::filesystem::remove(form_file);
  ASSERT_EQ(::mkfifo(form_file.c_str(), 0600), 0);
  // The first run has already sorted TForm1, so the unit is written afresh. An unreadable form
  // file only costs a warning: the run goes on and falls back to the first class(TForm).
  WriteBytes(unit_, unit);
  EXPECT_TRUE(SortFormUnit(unit_, options));
  EXPECT_THAT(warnings, ElementsAre("Cannot read form file " + form_file + ": Not a regular file"));
  EXPECT_NE(ReadBytes(unit_).find("    Logo: TImage;\r\n    OK: TButton;"), std::string::npos)
      << "without a form class, the first class(TForm) is sorted";
}

// Any name the file system takes can be sorted: temporary names stay short,
// and the backup's name stays a whole name in the unit's folder.
struct UnitNameCase {
  const char* name;
  std::string unit;
  std::string backup;
};

// SortFormUnitTest is already a gtest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UnitName : public SortFormUnitTest, public ::testing::WithParamInterface<UnitNameCase> {};

TEST_P(UnitName, IsSortedWithItsBackupBesideIt) {
  std::filesystem::create_directory(dir_.path() / "sub");
  const std::string unit = dir_.File("sub/" + GetParam().unit);
  WriteBytes(unit, kTypicalUnit);
  EXPECT_TRUE(SortFormUnit(unit));
  EXPECT_EQ(ReadBytes(unit), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir_.File("sub/" + GetParam().backup)), kTypicalUnit);
  std::vector<std::string> names;
  // The order of a directory_iterator is unspecified, hence the unordered match below. The folder
  // holds nothing else, so a leftover temporary file would fail it.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "sub")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre(GetParam().unit, GetParam().backup));
}

// BAK takes the place of the last three characters, not bytes: the Cyrillic ending in Utf8 is six
// bytes long. A name shorter than three keeps all it has, so "ab" gives "abBAK". LongestName has
// 251 + 4 = 255 bytes, the usual limit on Linux, so a temporary name made by adding to it would
// not fit.
INSTANTIATE_TEST_SUITE_P(
    Names, UnitName,
    ::testing::Values(UnitNameCase{"Utf8", "\u0424\u043e\u0440\u043c\u0430.\u043f\u0430\u0441",
                                   "\u0424\u043e\u0440\u043c\u0430.BAK"},
                      UnitNameCase{"InvalidUtf8", "Unit\x80.p\xe1s", "Unit\x80.BAK"},
                      UnitNameCase{"LongestName", std::string(251, 'n') + ".pas",
                                   std::string(251, 'n') + ".BAK"},
                      UnitNameCase{"ShorterThanThree", "ab", "abBAK"}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
