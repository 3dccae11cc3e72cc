// quorvel-sort finding frames, data modules and forms on base forms: the
// sample units and their form files, the warnings, and quorvel.toml.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/support/program_under_test.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

// Runs the quorvel-sort program on copies of sample Delphi and Lazarus units and compares its exit
// status, its two output streams and the resulting files with expected text. The sample table
// gives each unit's declaration block before and after sorting. The fixture copies the samples,
// form files included, to a scratch directory before each test, so a test may delete, move or
// damage them. The expected bytes are built from the untouched sample folder, so they still hold
// after the program has rewritten a copy.
ProgramResult QuorvelSort(const std::vector<std::string>& args) {
  return testing::RunProgram(testing::ProgramUnderTest(QUORVEL_SORT_PATH), args);
}

// Each sample unit's block, in the order it has and in the order sorting
// gives it.
struct Sample {
  std::string unit;
  // The lines keep their indentation but have no line ends. Joined() adds those, so the text can
  // be searched for in a sample that Original() has brought to CR LF.
  std::vector<std::string> block;
  std::vector<std::string> sorted;
};

// Order matters here: the first test names the units and builds its expected output in this order,
// and ClassNamesTheAncestors takes entries 0 and 3 by index. A new sample belongs at the end, and
// it changes the count of 4 in the expected summary.
const std::vector<Sample> kSamples = {
    {"AddressFrame.pas",  // a TFrame
     {"    StreetEdit: TEdit;", "    CityEdit: TEdit;", "    ZipEdit: TEdit;",
      "    CountryCombo: TComboBox;", "    CityLabel: TLabel;"},
     {"    CityEdit: TEdit;", "    CityLabel: TLabel;", "    CountryCombo: TComboBox;",
      "    StreetEdit: TEdit;", "    ZipEdit: TEdit;"}},
    {"CustomerEdit.pas",  // an inherited form, second class in its unit, .DFM
     {"    NameEdit: TEdit;", "    Grid: TDBGrid;", "    SaveButton: TButton;",
      "    NameLabel: TLabel;"},
     {"    Grid: TDBGrid;", "    NameEdit: TEdit;", "    NameLabel: TLabel;",
      "    SaveButton: TButton;"}},
    {"MainForm.pas",  // on a custom base form; a binary form file
     {"    StatusBar: TStatusBar;", "    MainMenu: TMainMenu;", "    FileMenu: TMenuItem;",
      "    ExitItem: TMenuItem;", "    AboutItem: TMenuItem;"},
     {"    AboutItem: TMenuItem;", "    ExitItem: TMenuItem;", "    FileMenu: TMenuItem;",
      "    MainMenu: TMainMenu;", "    StatusBar: TStatusBar;"}},
    {"OrdersData.pas",  // a Lazarus TDataModule, LF, a procedural type above
     {"    OrdersQuery: TSQLQuery;", "    Connection: TSQLConnector;",
      "    Transaction: TSQLTransaction;", "    OrdersSource: TDataSource;",
      "    CustomersQuery: TSQLQuery;"},
     {"    Connection: TSQLConnector;", "    CustomersQuery: TSQLQuery;",
      "    OrdersQuery: TSQLQuery;", "    OrdersSource: TDataSource;",
      "    Transaction: TSQLTransaction;"}},
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class FormClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The form files come along with the units, since the default search needs them beside each
    // other. copy_file takes regular files, so a subfolder among the samples would make the setup
    // throw.
    for (const auto& entry : std::filesystem::directory_iterator(QUORVEL_FORM_SAMPLES)) {
      std::filesystem::copy_file(entry.path(), dir_.path() / entry.path().filename());
    }
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // The sample as read, with CR LF line ends.
  static std::string Original(const Sample& s) {
    // Going by way of LF keeps a sample that already has CR LF from ending up with CR CR LF. It
    // reads the sample folder, not the scratch copy, which the program may have sorted by now.
    std::string lf =
        testing::WithLineEnds(ReadBytes(std::string(QUORVEL_FORM_SAMPLES) + "/" + s.unit), "\n");
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
  }
  // The sample with its block sorted.
  static std::string Sorted(const Sample& s) {
    std::string text = Original(s);
    const std::string block = Joined(s.block);
    // If the table and the sample disagree, at is npos: the check names the unit, and then
    // replace() throws out_of_range. The two blocks hold the same lines, so the text keeps its
    // length.
    const size_t at = text.find(block);
    EXPECT_NE(at, std::string::npos) << s.unit;
    return text.replace(at, block.size(), Joined(s.sorted));
  }
  testing::ScratchDir dir_;
};

TEST_F(FormClassTest, FormFileFindsEverySampleByDefault) {
  // One sample has LF line ends while Sorted() returns CR LF for each, so --crlf is needed for the
  // byte comparison to hold for all four.
  std::vector<std::string> args = {"--crlf"};
  std::string expected_out;
  for (const Sample& s : kSamples) {
    args.push_back(File(s.unit));
    expected_out += File(s.unit) + ": sorted\n";
  }
  ProgramResult r = QuorvelSort(args);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "4 units sorted\n");
  EXPECT_EQ(r.out, expected_out);
  for (const Sample& s : kSamples) EXPECT_EQ(ReadBytes(File(s.unit)), Sorted(s)) << s.unit;
}

TEST_F(FormClassTest, WithoutAModeNoSampleHasABlock) {
  std::vector<std::string> args = {"--check", "--no-form-file"};
  for (const Sample& s : kSamples) args.push_back(File(s.unit));
  ProgramResult r = QuorvelSort(args);
  // Each sample block is out of order, so status 0 and no output mean that no block was found, not
  // that the blocks passed.
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(FormClassTest, ClassNamesTheAncestors) {
  // With the form files gone and --no-form-file given, the --class names alone can find a block.
  // "tframe" shows that case does not matter, and MainForm.pas, whose base is neither class, stays
  // without a block.
  std::filesystem::remove(File("AddressFrame.dfm"));
  std::filesystem::remove(File("OrdersData.lfm"));
  ProgramResult r =
      QuorvelSort({"--crlf", "-v", "--no-form-file", "--class", "TDataModule", "--class", "tframe",
                   File("AddressFrame.pas"), File("OrdersData.pas"), File("MainForm.pas")});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "2 units sorted, 1 without a declaration block\n");
  EXPECT_EQ(r.out, File("AddressFrame.pas") + ": sorted\n" + File("OrdersData.pas") + ": sorted\n" +
                       File("MainForm.pas") + ": no declaration block\n");
  EXPECT_EQ(ReadBytes(File("AddressFrame.pas")), Sorted(kSamples[0]));
  EXPECT_EQ(ReadBytes(File("OrdersData.pas")), Sorted(kSamples[3]));
}

TEST_F(FormClassTest, UnusableFormFilesAreWarningsAndTheUnitFallsBack) {
  // Three ways to be unusable: a directory in the form file's place, a binary form cut short
  // inside its class name, and an empty file.
  std::filesystem::remove(File("AddressFrame.dfm"));
  std::filesystem::create_directory(File("AddressFrame.dfm"));
  WriteBytes(File("MainForm.dfm"), "TPF0\x09TMain");
  WriteBytes(File("Typical.pas"), testing::kTypicalUnit);
  WriteBytes(File("Typical.xfm"), "");
  // Typical.pas twice: its warning comes once.
  ProgramResult r = QuorvelSort({"--diff", "--form-file", File("AddressFrame.pas"),
                                 File("MainForm.pas"), File("Typical.pas"), File("Typical.pas")});
  EXPECT_EQ(r.exit_status, 0);
  // Warnings leave the status at 0. Typical.pas still counts twice as a unit that would change,
  // while the frame and the form on a custom base have no block under the fallback.
  EXPECT_EQ(r.err,
            "quorvel-sort: warning: Cannot read form file " + File("AddressFrame.dfm") +
                ": Is a directory.\n"
                "quorvel-sort: warning: No object, inherited or inline header in form file " +
                File("MainForm.dfm") +
                ".\n"
                "quorvel-sort: warning: No object, inherited or inline header in form file " +
                File("Typical.xfm") + ".\n2 units would change, 2 without a declaration block\n");
  EXPECT_EQ(r.out.find("--- " + File("Typical.pas")), 0u) << "falls back to class(TForm)\n"
                                                          << r.out;
}

TEST_F(FormClassTest, ProjectFileAboveTheUnitTurnsTheModesOnAndOptionsWin) {
  std::filesystem::create_directories(dir_.path() / "app" / "frames");
  const std::string unit = File("app/frames/AddressFrame.pas");
  // The unit moves without its form file, which stays at the top of the scratch directory. The
  // form-file check below relies on that until the file is copied over.
  std::filesystem::rename(File("AddressFrame.pas"), unit);
  WriteBytes(File("quorvel.toml"), "# the form classes of this tree\nclass = [\"TFrame\"]\n");

  ProgramResult r = QuorvelSort({"--check", unit});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, unit + ":10: not in order\n");
  EXPECT_EQ(QuorvelSort({"--check", "--class", "TForm", unit}).exit_status, 0)
      << "--class replaces the file's list";
  EXPECT_EQ(QuorvelSort({"--check", "--no-config", unit}).exit_status, 0);

  // This file hides the one above it instead of adding to it, so the TFrame class is no longer
  // listed and nothing finds the block.
  WriteBytes(File("app/quorvel.toml"), "form-file = true\n");
  r = QuorvelSort({"--check", unit});
  EXPECT_EQ(r.exit_status, 0) << "the nearest file counts alone, and there is no form file: "
                              << r.out << r.err;
  std::filesystem::copy_file(File("AddressFrame.dfm"), File("app/frames/AddressFrame.dfm"));
  EXPECT_EQ(QuorvelSort({"--check", unit}).exit_status, 1);
  EXPECT_EQ(QuorvelSort({"--check", "--no-form-file", unit}).exit_status, 0);

  // A bad project file is said once, and fails each unit below it.
  WriteBytes(File("app/quorvel.toml"), "form-file = yes\n");
  // With these two copies app/ holds three units, which gives "3 failed" for one printed message.
  // MainForm.pas falls under the upper project file, whose class list does not match it.
  std::filesystem::copy_file(unit, File("app/frames/Other.pas"));
  std::filesystem::copy_file(unit, File("app/Third.pas"));
  r = QuorvelSort({"--check", "--no-form-file", File("app"), File("MainForm.pas")});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.err, "quorvel-sort: Invalid project file " + File("app/quorvel.toml") +
                       ": line 1: Error while parsing value: could not determine value type.\n"
                       "0 units not in order, 1 without a declaration block, 3 failed\n");
  EXPECT_EQ(r.out, "") << "MainForm.pas, outside app/, passes";
}

}  // namespace
}  // namespace quorvel
