// quorvel-sort run as a user runs it: outputs, exit statuses and files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "generated/version.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using testing::kTypicalUnit;
using testing::kTypicalUnitSorted;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

ProgramResult QuorvelSort(const std::vector<std::string>& args) {
  return testing::RunProgram(QUORVEL_SORT_PATH, args);
}

const std::string kNoBlockUnit = "unit Plain;\r\ninterface\r\nend.\r\n";

class QuorvelSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(unsorted_, kTypicalUnit);
    WriteBytes(sorted_, kTypicalUnitSorted);
    WriteBytes(plain_, kNoBlockUnit);
  }
  testing::ScratchDir dir_;
  std::string unsorted_ = dir_.File("Unsorted.pas");
  std::string sorted_ = dir_.File("Sorted.pas");
  std::string plain_ = dir_.File("Plain.pas");
  std::string missing_ = dir_.File("Missing.pas");
};

TEST_F(QuorvelSortTest, SortsEachFileAndGoesOnAfterAnError) {
  ProgramResult r = QuorvelSort({unsorted_, missing_, plain_});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, unsorted_ + ": sorted\n" + plain_ + ": no declaration block\n");
  EXPECT_EQ(r.err, "quorvel-sort: Cannot open file " + missing_ + ".\n");
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir_.File("Unsorted.BAK")), kTypicalUnit);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Plain.BAK")));
}

TEST_F(QuorvelSortTest, ReportsUnusableFilesWithoutHanging) {
  const std::string fifo = dir_.File("Pipe.pas");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bak = dir_.File("Form.BAK");
  WriteBytes(bak, kTypicalUnit);
  ProgramResult r = QuorvelSort({dir_.path().string(), fifo, bak});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvel-sort: Cannot open file " + dir_.path().string() +
                       ".\n"
                       "quorvel-sort: Cannot open file " +
                       fifo +
                       ".\n"
                       "quorvel-sort: Cannot back up " +
                       bak + " onto itself.\n");
  EXPECT_EQ(ReadBytes(bak), kTypicalUnit);
}

TEST_F(QuorvelSortTest, CheckListsFilesOutOfOrderAndWritesNothing) {
  const std::string lf_sorted = dir_.File("LfSorted.pas");
  WriteBytes(lf_sorted, testing::WithLineEnds(kTypicalUnitSorted, "\n"));
  ProgramResult r = QuorvelSort({"--check", sorted_, unsorted_, plain_, lf_sorted});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, unsorted_ + ": not sorted\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnit);
  EXPECT_EQ(dir_.Names().size(), 4u);

  EXPECT_EQ(QuorvelSort({"--check", sorted_, plain_, lf_sorted}).exit_status, 0);
  EXPECT_EQ(QuorvelSort({"--check", unsorted_, missing_}).exit_status, 2) << "2 wins over 1";
}

TEST_F(QuorvelSortTest, DiffShowsWhatSortingWouldMove) {
  WriteBytes(unsorted_, testing::WithLineEnds(kTypicalUnit, "\n"));
  ProgramResult r = QuorvelSort({"--diff", unsorted_, sorted_});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "--- " + unsorted_ + "\n+++ " + unsorted_ +
                       "\n"
                       "@@ -4,10 +4,10 @@\n"
                       " \n"
                       " type\n"
                       "   TForm1 = class(TForm)\n"
                       "-    Edit1: TEdit;\n"
                       "+    bevel1: TBevel;\n"
                       "     Button1: TButton;\n"
                       "+    Edit1: TEdit;\n"
                       "     Label1: TLabel;\n"
                       "-    bevel1: TBevel;\n"
                       "     procedure Button1Click(Sender: TObject);\n"
                       "   private\n"
                       "     { Private declarations }\n");
  EXPECT_EQ(ReadBytes(unsorted_), testing::WithLineEnds(kTypicalUnit, "\n"));
  EXPECT_EQ(dir_.Names().size(), 3u);
}

TEST_F(QuorvelSortTest, NaturalComparesNumbersByValue) {
  const std::string unit = dir_.File("Numbers.pas");
  const std::string lines =
      "  TForm1 = class(TForm)\r\n    Button10: TButton;\r\n    Button2: TButton;\r\n  private\r\n";
  WriteBytes(unit, lines);
  EXPECT_EQ(QuorvelSort({"--check", unit}).exit_status, 0);
  EXPECT_EQ(QuorvelSort({"--check", "--natural", unit}).exit_status, 1);
  EXPECT_EQ(QuorvelSort({"--natural", unit}).exit_status, 0);
  EXPECT_EQ(ReadBytes(unit),
            "  TForm1 = class(TForm)\r\n    Button2: TButton;\r\n    Button10: TButton;\r\n  "
            "private\r\n");
}

TEST_F(QuorvelSortTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> usages = {
      {}, {"--bogus", sorted_}, {"--check", "--diff", sorted_}};
  for (const auto& args : usages) {
    ProgramResult r = QuorvelSort(args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Try 'quorvel-sort --help'"), std::string::npos) << r.err;
  }
  EXPECT_EQ(QuorvelSort({}).err.substr(0, 32), "quorvel-sort: FILE is required\nT");
}

TEST_F(QuorvelSortTest, HelpAndVersion) {
  ProgramResult help = QuorvelSort({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("Usage: quorvel-sort [OPTIONS] FILE..."), std::string::npos) << help.out;
  ProgramResult version = QuorvelSort({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "quorvel-sort " QUORVEL_VERSION "\n");
}

}  // namespace
}  // namespace quorvel
