// quorvel-sort run as a user runs it: outputs, exit statuses and files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "generated/version.h"
#include "tests/support/case_name.h"
#include "tests/support/program_under_test.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using testing::kTypicalUnit;
using testing::kTypicalUnitSorted;
using testing::ProgramResult;
using testing::ProgramSetup;
using testing::ReadBytes;
using testing::WithLineEnds;
using testing::WriteBytes;

// Runs quorvel-sort as a child process on units in a scratch directory and checks exit status,
// standard output, standard error and the files left behind. The base fixture writes one unsorted
// unit, one sorted unit and one without a block; SortHere() runs the program inside that
// directory, so the expected messages hold relative names. The parameterised fixtures build on it,
// each pairing a table of cases with shared test bodies. Diffs are compared as text or handed to
// patch and git, whose result must equal the sorted unit byte for byte. Expected texts are exact,
// so a change of wording in the program shows up here.
ProgramResult QuorvelSort(const std::vector<std::string>& args, const ProgramSetup& setup = {}) {
  return testing::RunProgram(testing::ProgramUnderTest(QUORVEL_SORT_PATH), args, setup);
}

// Applies `diff` with `patch -p0` in `directory`, as a user would.
void Patch(const std::string& directory, const std::string& diff) {
  // The diff goes in on standard input, and -p0 takes the names in its header as they stand, so
  // they must be relative to the directory given. With -s patch is silent unless something goes
  // wrong, and what it says is added to the failure.
  ProgramSetup setup;
  setup.input = diff;
  setup.directory = directory;
  ProgramResult r = testing::RunProgram("/usr/bin/patch", {"-p0", "-s"}, setup);
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
}

// What identifies a file's version on disk: a rewrite changes one of them.
struct Version {
  // Writing a new file and renaming it over the old one gives another inode, while writing in
  // place keeps the inode and moves the time. Comparing both catches either way of rewriting.
  ino_t inode;
  timespec mtime;
};
Version VersionOf(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
  return {st.st_ino, st.st_mtim};
}
bool operator==(const Version& a, const Version& b) {
  // The nanoseconds count because a test writes a file and runs the program within the same
  // second. Whole seconds alone could make a rewritten file look untouched.
  return a.inode == b.inode && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// It holds no class at all, so no option in these tests can find a block in it.
const std::string kNoBlockUnit = "unit Plain;\r\ninterface\r\nend.\r\n";
const std::string kTryHelp = "Try 'quorvel-sort --help' for more information.\n";

class QuorvelSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three of the four names get a file. The fourth, missing_, is left without one so that tests
    // can name a unit that cannot be opened.
    WriteBytes(unsorted_, kTypicalUnit);
    WriteBytes(sorted_, kTypicalUnitSorted);
    WriteBytes(plain_, kNoBlockUnit);
  }
  // Runs quorvel-sort in the scratch directory, so that names are relative.
  ProgramResult SortHere(const std::vector<std::string>& args, ProgramSetup setup = {}) {
    // The setup is taken by value, so setting the directory here leaves the caller's copy alone
    // while its input and output settings still reach the program.
    setup.directory = dir_.path().string();
    return QuorvelSort(args, setup);
  }
  // Members are initialised in the order they are declared, and each name below is built from
  // dir_, so it has to stay first.
  testing::ScratchDir dir_;
  std::string unsorted_ = dir_.File("Unsorted.pas");
  std::string sorted_ = dir_.File("Sorted.pas");
  std::string plain_ = dir_.File("Plain.pas");
  std::string missing_ = dir_.File("Missing.pas");
};

TEST_F(QuorvelSortTest, SortsEachFileAndGoesOnAfterAnError) {
  // The missing unit comes second, so the two after it show that the run goes on. The status is
  // still 2, and the summary counts each of the four units under one heading.
  ProgramResult r = QuorvelSort({unsorted_, missing_, plain_, sorted_});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, unsorted_ + ": sorted\n");
  EXPECT_EQ(r.err, "quorvel-sort: Cannot open file " + missing_ +
                       ": No such file or directory.\n"
                       "1 unit sorted, 1 left as they were, 1 without a declaration block, "
                       "1 failed\n");
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnitSorted);
  // The listing is compared whole, so a backup or a temporary file left behind would fail the test
  // as surely as a lost unit.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Plain.pas", "Sorted.pas", "Unsorted.pas"}));

  // Verbose names every unit; quiet only the errors.
  WriteBytes(unsorted_, kTypicalUnit);
  r = QuorvelSort({"-v", unsorted_, missing_, plain_, sorted_});
  EXPECT_EQ(r.out, unsorted_ + ": sorted\n" + plain_ + ": no declaration block\n" + sorted_ +
                       ": already sorted\n");
  // The run before has sorted the unit. Without putting the unsorted text back, the quiet run
  // would have nothing to do and the last comparison would pass whatever it did.
  WriteBytes(unsorted_, kTypicalUnit);
  r = QuorvelSort({"--quiet", unsorted_, missing_, plain_, sorted_});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvel-sort: Cannot open file " + missing_ + ": No such file or directory.\n");
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnitSorted);
}

TEST_F(QuorvelSortTest, OneUnitGetsNoSummary) {
  ProgramResult r = QuorvelSort({unsorted_});
  EXPECT_EQ(r.out, unsorted_ + ": sorted\n");
  EXPECT_EQ(r.err, "");
  // Two units are enough for a summary. Its first count is printed even when it is 0, while a
  // heading further on that counts nothing, such as units without a block, is left out.
  r = QuorvelSort({"--check", unsorted_, sorted_});
  EXPECT_EQ(r.err, "0 units not in order, 2 in order\n");
}

// A folder named whose walk finds no unit, none there or every one left out,
// is warned of; the exit status stays, and -q says nothing.
TEST_F(QuorvelSortTest, AFolderWithoutUnitsIsWarnedOf) {
  std::filesystem::create_directories(dir_.File("Empty"));
  std::filesystem::create_directories(dir_.File("Docs"));
  WriteBytes(dir_.File("Docs/notes.txt"), "notes");
  WriteBytes(dir_.File("Docs/Unit1.pas"), kTypicalUnitSorted);
  // The folder appears in the warning as it was typed, so "Empty/." keeps its dot.
  const auto warning = [](const std::string& folder) {
    return "quorvel-sort: warning: Directory " + folder + " holds no .pas, .pp or .dpr unit.\n";
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  // Docs appears twice to separate the two reasons for a warning. With Unit1.pas excluded nothing
  // is left and the warning comes; without the exclusion the same folder holds one sorted unit and
  // the run is silent, notes.txt being no unit. The gcc case shows that the warning leaves status
  // 1, which comes from Unsorted.pas, as it is.
  for (const Case& c : {
           Case{{"--check", "Empty"}, 0, "", warning("Empty")},
           Case{{"Empty"}, 0, "", warning("Empty")},
           Case{{"Empty/."}, 0, "", warning("Empty/.")},
           Case{{"--diff", "--exclude=Unit1.pas", "Docs"}, 0, "", warning("Docs")},
           Case{{"--check", "-q", "Empty"}, 0, "", ""},
           Case{{"--check", "--format=gcc", "Empty", "Unsorted.pas"},
                1,
                "Unsorted.pas:7: error: not in order\n",
                warning("Empty")},
           Case{{"--check", "Docs"}, 0, "", ""},
       }) {
    ProgramResult r = SortHere(c.args);
    EXPECT_EQ(r.exit_status, c.status) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, c.err) << c.args.back();
  }
}

TEST_F(QuorvelSortTest, ReportsUnusableFilesWithoutHanging) {
  const std::string fifo = dir_.File("Pipe.pas");
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
  // does here. A program that opened it like a plain file would hang the test instead of failing
  // it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A backup takes the unit's name with the extension .BAK, which for this unit is the unit
  // itself. Copying it there would leave no original to go back to, so the unit is refused and
  // must keep its bytes.
  const std::string bak = dir_.File("Form.BAK");
  WriteBytes(bak, kTypicalUnit);
  ProgramResult r = QuorvelSort({"--backup", fifo, bak});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvel-sort: Cannot open file " + fifo +
                       ": Not a regular file.\nquorvel-sort: Cannot back up " + bak +
                       " onto itself.\n0 units sorted, 2 failed\n");
  EXPECT_EQ(ReadBytes(bak), kTypicalUnit);
}

// Which units each way of sorting writes, and how it tells a unit it sorted
// from one already in order.
struct WriteCase {
  const char* name;
  std::vector<std::string> options;
  // The sorted text is written with this line end before the run. Together with the options it
  // decides whether the program has a reason to write the unit again.
  std::string line_end;  // of the sorted unit given
  std::string out;       // for Sorted.pas
  bool rewritten;        // Sorted.pas, with CR LF
  bool backup;           // Unsorted.BAK
  std::string summary;
};

class WriteTest : public QuorvelSortTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTest, WritesOnlyWhatItShould) {
  const WriteCase& c = GetParam();
  // Sorted.pas starts out in order, so a rewrite can come just from its line ends or from an
  // option that writes regardless. Unsorted.pas is sorted in each case and acts as the control.
  const std::string given = WithLineEnds(kTypicalUnitSorted, c.line_end);
  WriteBytes(sorted_, given);
  // This has to be taken after the write above and before the run, since the comparison below
  // tells a rewrite with identical bytes from no write at all.
  const Version before = VersionOf(sorted_);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"Sorted.pas", "Unsorted.pas"});
  ProgramResult r = SortHere(args);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, c.summary);
  EXPECT_EQ(r.out, c.out + "Unsorted.pas: sorted\n");
  // Equal versions are expected exactly when the case says the unit is not rewritten. In the
  // LikeWindow case the bytes are the same before and after, so this line alone can see the write.
  EXPECT_EQ(VersionOf(sorted_) == before, !c.rewritten);
  EXPECT_EQ(ReadBytes(sorted_), c.rewritten ? kTypicalUnitSorted : given);
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnitSorted);
  // A backup only for a unit written.
  EXPECT_EQ(std::filesystem::exists(dir_.File("Sorted.BAK")), c.backup && c.rewritten);
  EXPECT_EQ(std::filesystem::exists(dir_.File("Unsorted.BAK")), c.backup);
  if (c.backup && c.rewritten) {
    // The backup should equal the text given. LikeWindow is the one case with both flags set, and
    // it gives CR LF, so the CR LF constant is that text. A new case with backup, rewriting and LF
    // would have to compare with given instead.
    EXPECT_EQ(ReadBytes(dir_.File("Sorted.BAK")), kTypicalUnitSorted);
  }
  if (c.backup) {
    EXPECT_EQ(ReadBytes(dir_.File("Unsorted.BAK")), kTypicalUnit);
  }
}

// Crlf and CrlfAlreadyCrlf pass the same option and differ in the line ends given: LF must be
// rewritten, CR LF must be left alone. LikeWindow gets CR LF too, yet writes the unit and backs it
// up. OldOptionsChangeNothing spells out what the Default case does without being told, and
// expects the same results.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTest,
    ::testing::Values(
        WriteCase{"Default",
                  {"--natural"},
                  "\n",
                  "",
                  false,
                  false,
                  "1 unit sorted, 1 left as they were\n"},
        WriteCase{
            "Backup", {"--backup"}, "\n", "", false, true, "1 unit sorted, 1 left as they were\n"},
        WriteCase{"Crlf",
                  {"--crlf"},
                  "\n",
                  "Sorted.pas: already sorted, rewritten\n",
                  true,
                  false,
                  "1 unit sorted, 1 rewritten\n"},
        WriteCase{"CrlfAlreadyCrlf",
                  {"--crlf"},
                  "\r\n",
                  "",
                  false,
                  false,
                  "1 unit sorted, 1 left as they were\n"},
        WriteCase{"LikeWindow",
                  {"--like-window"},
                  "\r\n",
                  "Sorted.pas: already sorted, rewritten\n",
                  true,
                  true,
                  "1 unit sorted, 1 rewritten\n"},
        WriteCase{"OldOptionsChangeNothing",
                  {"--keep-line-ends", "--no-backup", "--form-file"},
                  "\n",
                  "",
                  false,
                  false,
                  "1 unit sorted, 1 left as they were\n"}),
    testing::CaseName());

// A unit whose lines each get their own line end. The block is lines 3 to 6.
const std::vector<std::string> kLines = {"unit Unit1;",
                                         "type",
                                         "  TForm1 = class(TForm)",
                                         "    Edit1: TEdit;",
                                         "    Button1: TButton;",
                                         "    Label1: TLabel;",
                                         "    bevel1: TBevel;",
                                         "    procedure Button1Click(Sender: TObject);",
                                         "  end;",
                                         "",
                                         "end."};
// The block's lines in sorted order, by index into kLines.
const std::vector<size_t> kSortedOrder = {0, 1, 2, 6, 4, 3, 5, 7, 8, 9, 10};

struct LineEndCase {
  const char* name;
  // The end belongs to the line's index in kLines, not to its place in the output, so a line takes
  // its end along when it moves.
  std::vector<std::string> ends;  // one per line of kLines, cycled
  std::string last_end;           // the last line's
  std::string tail;               // after the last line
};

// The unit of `c` with its lines in `order`, each with its own end.
std::string UnitOf(const LineEndCase& c, const std::vector<size_t>& order) {
  std::string text;
  for (size_t i : order) {
    text += kLines[i];
    text += i + 1 == kLines.size() ? c.last_end : c.ends[i % c.ends.size()];
  }
  return text + c.tail;
}
// The list is the identity order over the eleven lines of kLines. A line added there must be added
// here and in kSortedOrder, or it drops out of the built unit.
std::string UnitOf(const LineEndCase& c) { return UnitOf(c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); }

class LineEndTest : public QuorvelSortTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndTest, KeepLineEndsMovesTheLinesWithTheirEndsAndNothingElse) {
  const LineEndCase& c = GetParam();
  // Both options must give the same bytes, which shows that line ends are kept without being asked
  // for. The --backup run comes second and leaves the Unsorted.BAK that is checked after the loop.
  for (const char* option : {"--keep-line-ends", "--backup"}) {
    // The unit is written anew for each option; otherwise the second run would find it sorted,
    // print nothing and make no backup.
    WriteBytes(unsorted_, UnitOf(c));
    ProgramResult r = SortHere({option, "Unsorted.pas"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "Unsorted.pas: sorted\n");
    EXPECT_EQ(ReadBytes(unsorted_), UnitOf(c, kSortedOrder));
  }
  EXPECT_EQ(ReadBytes(dir_.File("Unsorted.BAK")), UnitOf(c)) << "a copy, byte for byte";
}

TEST_P(LineEndTest, PatchAppliesTheDiffWithAndWithoutKeepLineEnds) {
  const LineEndCase& c = GetParam();
  WriteBytes(unsorted_, UnitOf(c));
  ProgramResult keep = SortHere({"--diff", "--keep-line-ends", "Unsorted.pas"});
  EXPECT_EQ(keep.exit_status, 0) << keep.err;
  // The header is 34 characters: each of its two lines has 4 for the marker and blank, 12 for the
  // name and 1 for the line feed. The name is followed directly by the line end, as it holds no
  // blank.
  EXPECT_EQ(keep.out.substr(0, 34), "--- Unsorted.pas\n+++ Unsorted.pas\n");
  Patch(dir_.path().string(), keep.out);
  // The patched file has to match what an actual sort with kept line ends gives, including a
  // missing final line end and any Ctrl-Z after the last line.
  EXPECT_EQ(ReadBytes(unsorted_), UnitOf(c, kSortedOrder));

  // With --crlf the diff shows the unit as the run writes it.
  WriteBytes(unsorted_, UnitOf(c));
  ProgramResult crlf = SortHere({"--diff", "--crlf", "Unsorted.pas"});
  EXPECT_EQ(crlf.exit_status, 0) << crlf.err;
  Patch(dir_.path().string(), crlf.out);
  std::string written;
  // With --crlf each line ends in CR LF, the last one included, even where the unit had no final
  // line end. The tail is not added, so the Ctrl-Z characters are expected to be gone.
  for (size_t i : kSortedOrder) written += kLines[i] + "\r\n";
  EXPECT_EQ(ReadBytes(unsorted_), written);
  // patch leaves .orig or .rej files when a hunk does not fit cleanly, so the exact listing also
  // shows that the diff applied without fuzz or rejects.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Plain.pas", "Sorted.pas", "Unsorted.pas"}));
}

// The ends with one entry are cycled to all lines, and the three in Mixed spread over the block.
// The last three cases differ at the end of the unit: no final line end, Ctrl-Z after a line end,
// and Ctrl-Z straight after the text.
INSTANTIATE_TEST_SUITE_P(Cases, LineEndTest,
                         ::testing::Values(LineEndCase{"CrLf", {"\r\n"}, "\r\n", ""},
                                           LineEndCase{"Lf", {"\n"}, "\n", ""},
                                           LineEndCase{"Cr", {"\r"}, "\r", ""},
                                           LineEndCase{"Mixed", {"\r\n", "\n", "\r"}, "\n", ""},
                                           LineEndCase{"NoFinalLineEnd", {"\r\n"}, "", ""},
                                           LineEndCase{"CtrlZPadding", {"\n"}, "\n", "\x1a\x1a"},
                                           LineEndCase{"CtrlZAfterLastLine", {"\r\n"}, "", "\x1a"}),
                         testing::CaseName());

// A block large enough that the diff follows where the sort moved each line
// instead of comparing text: shuffled, with repeated lines, and with each
// kind of line end (a lone CR joins lines as diff and patch read them).
struct LargeBlockCase {
  const char* name;
  std::vector<std::string> ends;  // cycled over the block's lines
  std::string tail;               // after "end." (which has no line end)
};

class LargeBlockDiffTest : public QuorvelSortTest,
                           public ::testing::WithParamInterface<LargeBlockCase> {};

TEST_P(LargeBlockDiffTest, PatchGivesTheSortedUnit) {
  const LargeBlockCase& c = GetParam();
  std::vector<std::string> block;
  // Numbers 0 to 14999 come up twice and 15000 to 44999 once. Since 45000 is a multiple of 3,
  // lines i and i + 45000 also take the same one of three line ends, so each pair is equal byte
  // for byte and the diff has to cope with true duplicates.
  for (int i = 0; i < 60000; ++i) {
    block.push_back("    Edit" + std::to_string(i % 45000) + ": TEdit;" +
                    c.ends[i % c.ends.size()]);
  }
  // The fixed seed gives the same shuffle on each run with the same standard library, so a failure
  // can be repeated.
  std::shuffle(block.begin(), block.end(), std::mt19937(7));
  std::string unit = "unit Big;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n";
  for (const std::string& line : block) unit += line;
  unit += "    procedure Edit1Click(Sender: TObject);\r\n  end;\r\n\r\nend." + c.tail;
  // For each option the unit is first sorted in place to get the expected bytes, then put back and
  // diffed with the same options. The patch must lead to the same result, so the test needs no
  // expected text of its own for 60000 lines.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--keep-line-ends"}, std::vector<std::string>{"--crlf"}}) {
    WriteBytes(unsorted_, unit);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--no-backup", "Unsorted.pas"});
    ASSERT_EQ(SortHere(args).exit_status, 0);
    const std::string sorted = ReadBytes(unsorted_);
    WriteBytes(unsorted_, unit);
    // The remaining arguments stay as they were for the sorting run. If the two runs differed in a
    // sorting or line end option, the patched file could not be compared with the sorted one.
    args.insert(args.begin(), "--diff");
    ProgramResult r = SortHere(args);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 34), "--- Unsorted.pas\n+++ Unsorted.pas\n");
    // The lines before the block keep their bytes, so they stay out of it.
    EXPECT_EQ(r.out.find("unit Big;"), std::string::npos);
    Patch(dir_.path().string(), r.out);
    EXPECT_EQ(ReadBytes(unsorted_), sorted);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeBlockDiffTest,
                         ::testing::Values(LargeBlockCase{"CrLf", {"\r\n"}, ""},
                                           LargeBlockCase{"Mixed", {"\r\n", "\n", "\r"}, "\x1a"}),
                         testing::CaseName());

TEST_F(QuorvelSortTest, CheckListsFilesOutOfOrderAndWritesNothing) {
  const std::string lf_sorted = dir_.File("LfSorted.pas");
  // The unit is in order but has LF line ends. It counts as in order, so --check judges the order
  // of the lines and not how they end.
  WriteBytes(lf_sorted, WithLineEnds(kTypicalUnitSorted, "\n"));
  ProgramResult r = QuorvelSort({"--check", sorted_, unsorted_, plain_, lf_sorted});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, unsorted_ + ":7: not in order\n");
  EXPECT_EQ(r.err, "1 unit not in order, 2 in order, 1 without a declaration block\n");
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnit);
  // The three units of the fixture and LfSorted.pas make four, so checking has left no file
  // behind.
  EXPECT_EQ(dir_.Names().size(), 4u);
  EXPECT_EQ(QuorvelSort({"--check", "-q", sorted_, unsorted_}).out, "");
  // --no-summary drops the closing count but keeps the names and the errors, while -q above also
  // silences the name of the unit out of order.
  r = QuorvelSort({"--check", "--no-summary", sorted_, unsorted_, missing_});
  EXPECT_EQ(r.out, unsorted_ + ":7: not in order\n");
  EXPECT_EQ(r.err, "quorvel-sort: Cannot open file " + missing_ + ": No such file or directory.\n");
  EXPECT_EQ(QuorvelSort({"--check", "-v", sorted_, unsorted_, plain_}).out,
            sorted_ + ": in order\n" + unsorted_ + ":7: not in order\n" + plain_ +
                ": no declaration block\n");

  EXPECT_EQ(QuorvelSort({"--check", sorted_, plain_, lf_sorted}).exit_status, 0);
  // Unsorted.pas alone would give 1 and the missing unit gives 2. A script can therefore take 1 to
  // mean that each unit was read and at least one is out of order.
  EXPECT_EQ(QuorvelSort({"--check", unsorted_, missing_}).exit_status, 2) << "2 wins over 1";
}

const std::string kTypicalDiffHunk =
    "@@ -4,10 +4,10 @@   TForm1 = class(TForm)\n"
    " \r\n"
    " type\r\n"
    "   TForm1 = class(TForm)\r\n"
    "-    Edit1: TEdit;\r\n"
    "+    bevel1: TBevel;\r\n"
    "     Button1: TButton;\r\n"
    "+    Edit1: TEdit;\r\n"
    "     Label1: TLabel;\r\n"
    "-    bevel1: TBevel;\r\n"
    "     procedure Button1Click(Sender: TObject);\r\n"
    "   private\r\n"
    "     { Private declarations }\r\n";

// --check's line for a unit out of order, in each format, for the first line
// that the diff changes, whatever the name holds.
struct FormatCase {
  const char* name;
  std::vector<std::string> args;  // before the FILEs
  std::string file;               // written with `unit`, then named
  std::string out;
  // The default lets the format cases leave the unit out. Cases that test the line number bring
  // their own text.
  std::string unit = kTypicalUnit;
};

class FormatTest : public QuorvelSortTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, NamesTheFirstLineOutOfOrder) {
  const FormatCase& c = GetParam();
  // For a plain name the parent is the scratch directory, which exists already and is no error;
  // for "src/U.pas" this creates src.
  std::filesystem::create_directories(std::filesystem::path(dir_.File(c.file)).parent_path());
  WriteBytes(dir_.File(c.file), c.unit);
  std::vector<std::string> args = c.args;
  // Sorted.pas is there to make two units, as a single one gets no summary. It also shows that a
  // unit in order adds nothing to the output in any format.
  args.insert(args.end(), {c.file, "Sorted.pas"});
  ProgramResult r = SortHere(args);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "1 unit not in order, 1 in order\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTest,
    ::testing::Values(
        FormatCase{"Text", {"--check"}, "U.pas", "U.pas:7: not in order\n"},
        FormatCase{"TextAsked", {"--check", "--format=text"}, "U.pas", "U.pas:7: not in order\n"},
        FormatCase{"Gcc",
                   {"--check", "--format", "gcc"},
                   "src/U.pas",
                   "src/U.pas:7: error: not in order\n"},
        FormatCase{"Github",
                   {"--check", "--format=github"},
                   "src/U.pas",
                   "::error file=src/U.pas,line=7,title=quorvel-sort::not in order\n"},
        // A property's ':' and ',' (and '%') are escaped; "./" is left out.
        FormatCase{"GithubEscapes",
                   {"--check", "--format=github"},
                   "./a,b:100%.pas",
                   "::error file=a%2Cb%3A100%25.pas,line=7,title=quorvel-sort::not in order\n"},
        // The diff's first change: the first line whose text moves, past
        // lines that keep their places.
        FormatCase{"LaterLine",
                   {"--check"},
                   "U.pas",
                   "U.pas:3: not in order\n",
                   "  TForm1 = class(TForm)\r\n    A: TButton;\r\n    C: TButton;\r\n"
                   "    B: TButton;\r\n  private\r\n"},
        // The line follows the rule: a run between blank lines is sorted
        // on its own, unless the whole block is.
        FormatCase{"LineOfTheGroupRule",
                   {"--check"},
                   "U.pas",
                   "U.pas:5: not in order\n",
                   "  TForm1 = class(TForm)\r\n    A: TButton;\r\n    C: TButton;\r\n\r\n"
                   "    E: TButton;\r\n    B: TButton;\r\n  private\r\n"},
        FormatCase{"LineOfTheWholeBlockRule",
                   {"--check", "--sort-whole-block"},
                   "U.pas",
                   "U.pas:2: not in order\n",
                   "  TForm1 = class(TForm)\r\n    A: TButton;\r\n    C: TButton;\r\n\r\n"
                   "    E: TButton;\r\n    B: TButton;\r\n  private\r\n"},
        FormatCase{"LaterLineNatural",
                   {"--check", "--natural"},
                   "U.pas",
                   "U.pas:4: not in order\n",
                   "  TForm1 = class(TForm)\r\n    A: TButton;\r\n    B1: TButton;\r\n"
                   "    B10: TButton;\r\n    B2: TButton;\r\n  private\r\n"}),
    testing::CaseName());

// No byte of a name reaches the terminal raw: names are quoted as in the
// diff's header, in every mode and message, and a message that would not
// name its unit is given the name.
struct QuotingCase {
  const char* name;
  std::vector<std::string> args;  // before the FILE
  // The ending "missing" serves as the switch for the error case: the test then writes no file,
  // and the program has to quote a name it could not open.
  std::string file;               // with kTypicalUnit, unless it ends in "missing"
  int exit_status;
  std::string out;
  std::string err;
};

class QuotingTest : public QuorvelSortTest, public ::testing::WithParamInterface<QuotingCase> {};

TEST_P(QuotingTest, QuotesNamesInEveryMessage) {
  const QuotingCase& c = GetParam();
  if (!c.file.ends_with("missing")) WriteBytes(dir_.File(c.file), kTypicalUnit);
  std::vector<std::string> args = c.args;
  args.push_back(c.file);
  // One unit is passed per case, so there is no summary, and an empty err means that nothing at
  // all was said there.
  ProgramResult r = SortHere(args);
  EXPECT_EQ(r.exit_status, c.exit_status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

// An escape character comes out as \033 and a tab as \t, both inside double quotes. A leading
// blank needs the quotes too, though no escape, since it would be easy to miss. A backslash alone
// does not cause quoting, so a\b.pas is printed unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotingTest,
    ::testing::Values(
        QuotingCase{
            "Check", {"--check"}, "\033[2JRed.pas", 1, "\"\\033[2JRed.pas\":7: not in order\n", ""},
        QuotingCase{"Sort", {}, "Tab\tName.pas", 0, "\"Tab\\tName.pas\": sorted\n", ""},
        QuotingCase{
            "Verbose", {"-v", "--check"}, " Blank.pas", 1, "\" Blank.pas\":7: not in order\n", ""},
        QuotingCase{
            "PlainNameAsItIs", {"--check"}, "a\\b.pas", 1, "a\\b.pas:7: not in order\n", ""},
        QuotingCase{"Error",
                    {"--check"},
                    "\033]0;x\007missing",
                    2,
                    "",
                    "quorvel-sort: Cannot open file \"\\033]0;x\\007missing\": No such file or "
                    "directory.\n"}),
    testing::CaseName());

// A write that fails names the unit it was for; the unit is left whole.
TEST_F(QuorvelSortTest, AFailedWriteNamesTheUnit) {
  std::string large = kTypicalUnit;
  const std::string line = "    Edit1: TEdit;";
  // The added comment makes the unit more than 4096 bytes long, well over the limit set below. The
  // field's name stays in front, so the unit still needs sorting and the program has to try to
  // write it.
  large.replace(large.find(line), line.size(), line + " // " + std::string(4096, 'x'));
  WriteBytes(unsorted_, large);
  // Files larger than 1 block of 512 bytes cannot be written; SIGXFSZ ignored.
  ProgramSetup setup;
  setup.directory = dir_.path().string();
  // An ignored signal stays ignored across exec, so going over the size limit makes the write fail
  // with an error instead of ending the process. The "sh" after the script becomes $0, which
  // leaves "$@" to start with the program's path.
  ProgramResult r = testing::RunProgram("/bin/sh",
                                        {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"", "sh",
                                         QUORVEL_SORT_PATH, "Unsorted.pas", "\033x.pas"},
                                        setup);
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "quorvel-sort: Unsorted.pas: Stream write error: File too large.\n"
            "quorvel-sort: Cannot open file \"\\033x.pas\": No such file or directory.\n"
            "0 units sorted, 2 failed\n");
  // The failure comes in the middle of writing, so the whole old text still being there shows that
  // the unit is not cut short or half replaced.
  EXPECT_EQ(ReadBytes(unsorted_), large);
}

// A unit that sorting would break is refused, in every mode, by one line
// that names it and the line as a compiler would; the other units go on.
struct RefusalCase {
  const char* name;
  std::vector<std::string> options;
  std::string out;      // for the other two units
  std::string summary;  // the last line on standard error
};

class RefusalTest : public QuorvelSortTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, NamesTheUnitAndTheLineAndWritesNothing) {
  const std::string torn = "Torn.pas";
  const std::string unit =
      "unit Torn;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n"
      "    B: TButton;\r\n    A: TButton\r\n  end;\r\nimplementation\r\nend.\r\n";
  WriteBytes(dir_.File(torn), unit);
  // Ctrl-Z, then only line ends, in a unit without a block: nothing to drop.
  WriteBytes(plain_, kNoBlockUnit + "\x1a\r\n");
  std::vector<std::string> args = GetParam().options;
  // Torn.pas goes first, so that the output for the other two shows the run going on after the
  // refusal.
  for (const char* file : {"Torn.pas", "Unsorted.pas", "Plain.pas"}) args.push_back(file);
  ProgramResult r = SortHere(args);
  // The status is 2 in each mode, also for --check, where Unsorted.pas alone would give 1, and for
  // --diff, where it would give 0.
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.err,
            "Torn.pas:6: Cannot sort the declaration block: the declaration that starts here runs "
            "past the end of the block.\n" +
                GetParam().summary);
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(ReadBytes(dir_.File(torn)), unit);
  // This matters for --like-window, which makes backups: the unit has to be refused before its
  // backup is written.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Torn.BAK")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(RefusalCase{"Sort",
                                  {},
                                  "Unsorted.pas: sorted\n",
                                  "1 unit sorted, 1 without a declaration block, 1 failed\n"},
                      RefusalCase{"Check",
                                  {"--check"},
                                  "Unsorted.pas:7: not in order\n",
                                  "1 unit not in order, 1 without a declaration block, 1 failed\n"},
                      RefusalCase{"Diff",
                                  {"--diff"},
                                  "--- Unsorted.pas\n+++ Unsorted.pas\n" + kTypicalDiffHunk,
                                  "1 unit would change, 1 without a declaration block, 1 failed\n"},
                      RefusalCase{"LikeTheWindow",
                                  {"--like-window"},
                                  "Unsorted.pas: sorted\n",
                                  "1 unit sorted, 1 without a declaration block, 1 failed\n"}),
    testing::CaseName());

// Units checked side by side still report in the order they were named,
// over more than the units checked at once, errors included.
TEST_F(QuorvelSortTest, CheckOverManyUnitsReportsInTheirOrder) {
  std::vector<std::string> args = {"--check"};
  std::string out, err;
  size_t failed = 0, not_sorted = 0;
  // Every seventh unit from U3 on is missing, 86 in all. Of the others, those with a multiple of 3
  // are unsorted, 171 of them, which leaves 343 in order. The three kinds are interleaved, so
  // results reported as they finish rather than in the order named would show up in the text.
  for (int k = 0; k < 600; ++k) {
    const std::string name = "U" + std::to_string(k) + ".pas";
    args.push_back(name);
    if (k % 7 == 3) {
      err += "quorvel-sort: Cannot open file " + name + ": No such file or directory.\n";
      ++failed;
      continue;
    }
    WriteBytes(dir_.File(name), k % 3 == 0 ? kTypicalUnit : kTypicalUnitSorted);
    if (k % 3 == 0) out += name + ":7: not in order\n";
    // The comparison adds 1 or 0. A missing unit has left the loop body by now, so U3, a multiple
    // of 3 as well, counts as failed and not as out of order.
    not_sorted += k % 3 == 0;
  }
  ProgramResult r = SortHere(args);
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err + std::to_string(not_sorted) + " units not in order, " +
                       std::to_string(600 - failed - not_sorted) + " in order, " +
                       std::to_string(failed) + " failed\n");

  // The same through --diff: each unit's diff whole, in order.
  std::vector<std::string> some = {"--diff", "U0.pas", "U1.pas", "U3.pas", "U6.pas"};
  r = SortHere(some);
  // U3.pas was never written, because 3 is one of the skipped numbers, and U1.pas is sorted. Two
  // whole diffs are left, with nothing from the failing unit between them on this stream.
  EXPECT_EQ(r.out, "--- U0.pas\n+++ U0.pas\n" + kTypicalDiffHunk + "--- U6.pas\n+++ U6.pas\n" +
                       kTypicalDiffHunk);
  EXPECT_EQ(r.err,
            "quorvel-sort: Cannot open file U3.pas: No such file or directory.\n"
            "2 units would change, 1 would not, 1 failed\n");
}

TEST_F(QuorvelSortTest, DiffShowsWhatSortingWouldChange) {
  ProgramResult r = SortHere({"--diff", "Unsorted.pas", "Sorted.pas", "Plain.pas"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "1 unit would change, 1 would not, 1 without a declaration block\n");
  EXPECT_EQ(r.out, "--- Unsorted.pas\n+++ Unsorted.pas\n" + kTypicalDiffHunk);
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnit);
  EXPECT_EQ(dir_.Names().size(), 3u);

  // With --check as well: the same diff, and the status of --check.
  ProgramResult both = SortHere({"--check", "--diff", "Unsorted.pas", "Sorted.pas"});
  // --diff alone gave 0 for the same unsorted unit. Adding --check changes the status but not the
  // text, so the output can still be given to patch.
  EXPECT_EQ(both.exit_status, 1);
  EXPECT_EQ(both.out, r.out);
  EXPECT_EQ(SortHere({"--check", "--diff", "Sorted.pas"}).exit_status, 0);
}

// Applies `diff` with `git apply -p0` in `directory`, as a user would.
void GitApply(const std::string& directory, const std::string& diff) {
  ProgramSetup setup;
  setup.input = diff;
  setup.directory = directory;
  // git apply works outside a repository as well, so the scratch directory needs none. It parses
  // quoted names and trailing tabs on its own, which makes it a second opinion beside patch.
  ProgramResult r = testing::RunProgram("/usr/bin/git", {"apply", "-p0"}, setup);
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
}

TEST_F(QuorvelSortTest, PatchAndGitApplyTakeTheDiffOfAWalkWhateverTheNames) {
  std::filesystem::create_directories(dir_.File("tree/Form Units"));
  // The names hold a blank, a tab and a double quote, each of which a diff header has to mark or
  // escape in its own way.
  const std::vector<std::string> units = {"tree/Form Units/Unit1.pas", "tree/Tab\tName.pas",
                                          "tree/\"Quoted.pas"};
  // The walk of "." names its units "./tree/...", its diff "tree/...".
  for (const auto& [folder, apply] :
       {std::pair{"tree", &Patch}, {"tree", &GitApply}, {".", &Patch}, {".", &GitApply}}) {
    // The units are put back for each of the four rounds, as the round before has sorted them by
    // applying its diff.
    for (const std::string& unit : units) WriteBytes(dir_.File(unit), kTypicalUnit);
    ProgramResult r = SortHere({"--diff", folder});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The tab after the name marks where it ends, since the name holds a blank. The line feed in
    // front of the text requires another unit's diff to come first: the name that starts with a
    // quote precedes "Form Units".
    EXPECT_NE(r.out.find("\n--- tree/Form Units/Unit1.pas\t\n+++ tree/Form Units/Unit1.pas\t\n"),
              std::string::npos)
        << r.out;
    // Walking "." must give the same names as walking "tree". A "./" in the header would make the
    // diff depend on how the folder was typed.
    EXPECT_EQ(r.out.find("./"), std::string::npos) << r.out;
    apply(dir_.path().string(), r.out);
    for (const std::string& unit : units) {
      EXPECT_EQ(ReadBytes(dir_.File(unit)), kTypicalUnitSorted) << unit << " " << folder;
    }
  }
}

TEST_F(QuorvelSortTest, NaturalComparesNumbersByValue) {
  const std::string unit = dir_.File("Numbers.pas");
  const std::string lines =
      "  TForm1 = class(TForm)\r\n    Button10: TButton;\r\n    Button2: TButton;\r\n  private\r\n";
  WriteBytes(unit, lines);
  // Compared as text, Button10 comes before Button2 because '1' is less than '2', so the unit is
  // in order. With --natural 10 is greater than 2, and the same unit is out of order.
  EXPECT_EQ(QuorvelSort({"--check", unit}).exit_status, 0);
  EXPECT_EQ(QuorvelSort({"--check", "--natural", unit}).exit_status, 1);
  EXPECT_EQ(QuorvelSort({"--natural", unit}).exit_status, 0);
  EXPECT_EQ(ReadBytes(unit),
            "  TForm1 = class(TForm)\r\n    Button2: TButton;\r\n    Button10: TButton;\r\n  "
            "private\r\n");
}

// By default a comment and the field under it stay; --sort-whole-block, a
// project file's sort-whole-block and --like-window sort every line.
TEST_F(QuorvelSortTest, KeepsTheAuthorsGroupsUnlessToldToSortTheWholeBlock) {
  const std::string unit = dir_.File("Groups.pas");
  const std::string grouped =
      "  TForm1 = class(TForm)\r\n    Zed: TEdit;\r\n    // names\r\n    Name: TEdit;\r\n"
      "    Beta: TEdit;\r\n      Alpha: TEdit;\r\n  private\r\n";
  // The comment and Name keep their places, and Zed above them is a run of one. Just the last run
  // is sorted, which swaps Beta and Alpha.
  const std::string kept =
      "  TForm1 = class(TForm)\r\n    Zed: TEdit;\r\n    // names\r\n    Name: TEdit;\r\n"
      "      Alpha: TEdit;\r\n    Beta: TEdit;\r\n  private\r\n";
  // Sorted whole, the comment moves away from the field it described. Alpha comes even before the
  // comment because its indentation counts: its fifth character is a blank, which is less than
  // '/'.
  const std::string whole =
      "  TForm1 = class(TForm)\r\n      Alpha: TEdit;\r\n    // names\r\n    Beta: TEdit;\r\n"
      "    Name: TEdit;\r\n    Zed: TEdit;\r\n  private\r\n";
  struct {
    std::vector<std::string> args;
    const char* project_file;  // quorvel.toml, if not null
    // This refers to one of the expected texts above. They are declared before the table and so
    // outlive it.
    const std::string& sorted;
  } const cases[] = {
      {{}, nullptr, kept},
      {{"--sort-whole-block"}, nullptr, whole},
      {{"--like-window"}, nullptr, whole},
      {{}, "sort-whole-block = true\n", whole},
      {{"--keep-groups"}, "sort-whole-block = true\n", kept},
  };
  for (const auto& c : cases) {
    WriteBytes(unit, grouped);
    if (c.project_file) WriteBytes(dir_.File("quorvel.toml"), c.project_file);
    std::vector<std::string> args = c.args;
    args.push_back(unit);
    const ProgramResult r = QuorvelSort(args);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // The project file may be null here. GoogleTest prints a null pointer as "(null)", so the
    // message can be streamed without a check.
    EXPECT_EQ(ReadBytes(unit), c.sorted) << ::testing::PrintToString(c.args) << c.project_file;
    // A project file left over would decide the next case, and a backup from --like-window would
    // remain beside the unit. Removing a file that is not there is no error, so each case can do
    // both.
    std::filesystem::remove(dir_.File("quorvel.toml"));
    std::filesystem::remove(dir_.File("Groups.BAK"));
  }
}

// Standard input in, the sorted unit out, nothing else written.
struct StdinCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  int exit_status;
  std::string out;
  std::string err;
};

class StdinTest : public QuorvelSortTest, public ::testing::WithParamInterface<StdinCase> {};

TEST_P(StdinTest, FiltersStandardInput) {
  const StdinCase& c = GetParam();
  ProgramSetup setup;
  setup.input = c.input;
  ProgramResult r = SortHere(c.args, setup);
  EXPECT_EQ(r.exit_status, c.exit_status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  // Filtering must leave the directory alone, even where --stdin-filename gives a path: that name
  // serves for messages and rules and is not a place to write to.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"Plain.pas", "Sorted.pas", "Unsorted.pas"}));
}

// A unit out of standard input keeps its line ends unless --crlf is given. The exclusion cases go
// in pairs: with --force-exclude the input is returned unsorted, or not checked at all, while the
// same glob without it is ignored because the unit was named. In the last case text follows the
// Ctrl-Z, and the output must be empty so that a caller does not replace its buffer with half a
// unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, StdinTest,
    ::testing::Values(
        StdinCase{"Sorts",
                  {"-"},
                  WithLineEnds(kTypicalUnit, "\n"),
                  0,
                  WithLineEnds(kTypicalUnitSorted, "\n"),
                  ""},
        StdinCase{
            "Crlf", {"--crlf", "-"}, WithLineEnds(kTypicalUnit, "\n"), 0, kTypicalUnitSorted, ""},
        StdinCase{"KeepsLineEnds",
                  {"--keep-line-ends", "-"},
                  WithLineEnds(kTypicalUnit, "\n"),
                  0,
                  WithLineEnds(kTypicalUnitSorted, "\n"),
                  ""},
        StdinCase{"NoBlockComesBackAsItWas", {"-"}, "unit A;\nend.", 0, "unit A;\nend.", ""},
        StdinCase{"Check", {"--check", "-"}, kTypicalUnit, 1, "<stdin>:7: not in order\n", ""},
        StdinCase{"CheckSorted", {"--check", "-"}, kTypicalUnitSorted, 0, "", ""},
        StdinCase{"Diff",
                  {"--diff", "--stdin-filename", "src/Unit1.pas", "-"},
                  kTypicalUnit,
                  0,
                  "--- src/Unit1.pas\n+++ src/Unit1.pas\n" + kTypicalDiffHunk,
                  ""},
        // An editor's buffer that --force-exclude leaves out comes back as it was.
        StdinCase{"ForceExcludedPassesThrough",
                  {"--force-exclude", "--exclude", "Third*", "--stdin-filename", "Third.pas", "-"},
                  kTypicalUnit,
                  0,
                  kTypicalUnit,
                  ""},
        StdinCase{
            "ForceExcludedByAFolderIsNotChecked",
            {"--check", "--force-exclude", "--exclude=lib", "--stdin-filename=lib/U.pas", "-"},
            kTypicalUnit,
            0,
            "",
            ""},
        StdinCase{"ExcludedWithoutForceIsSorted",
                  {"--exclude", "Third*", "--stdin-filename", "Third.pas", "-"},
                  kTypicalUnit,
                  0,
                  kTypicalUnitSorted,
                  ""},
        StdinCase{"ErrorLeavesOutputEmpty",
                  {"--crlf", "--stdin-filename=Unit1.pas", "-"},
                  kTypicalUnit + "\x1atext",
                  2,
                  "",
                  "quorvel-sort: Text after end-of-file mark in Unit1.pas.\n"}),
    testing::CaseName());

TEST_F(QuorvelSortTest, StdinFilenameFindsTheProjectFile) {
  std::filesystem::create_directory(dir_.File("sub"));
  // The project file sits in sub/, while the program runs one level up, so it can be found just by
  // way of the name given for standard input.
  WriteBytes(dir_.File("sub/quorvel.toml"), "natural = true\n");
  ProgramSetup setup;
  setup.input =
      "  TForm1 = class(TForm)\r\n    Button10: TButton;\r\n    Button2: TButton;\r\n  private\r\n";
  EXPECT_EQ(SortHere({"--check", "-"}, setup).exit_status, 0);
  ProgramResult r = SortHere({"--check", "--stdin-filename", "sub/U.pas", "-"}, setup);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "sub/U.pas:2: not in order\n");
}

TEST_F(QuorvelSortTest, UnreadableStandardInputIsAnError) {
  ProgramSetup setup;
  // A directory can be opened for reading, but reading from it fails. The error therefore comes
  // from the read and not from the open, and has to be told apart from an empty input.
  setup.input_file = dir_.path().string();
  ProgramResult r = QuorvelSort({"-"}, setup);
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvel-sort: <stdin>: Cannot read standard input: Is a directory.\n");
}

TEST_F(QuorvelSortTest, WalksDirectoriesForUnits) {
  namespace fs = std::filesystem;
  // Four of these are expected without exclusions of the caller's own: A.pas, C.Dpr, b.PP and
  // sub/D.PAS, which also shows that the extension's case does not matter. The text file, the
  // hidden names and the __history, __recovery and Backup folders are passed over by the walk
  // itself. The gen folder and the _TLB unit are left for --exclude.
  for (const char* unit : {"A.pas", "C.Dpr", "b.PP", "notes.txt", ".hidden/H.pas",
                           "__history/U.pas", "__recovery/U.pas", "Backup/U.pas", "sub/D.PAS",
                           "sub/gen/G.pas", "sub/X_TLB.pas", ".Hidden.pas"}) {
    fs::create_directories(fs::path(dir_.File("tree")) / fs::path(unit).parent_path());
    WriteBytes(dir_.File("tree/") + unit, kTypicalUnit);
  }
  // The link points from tree/sub back to tree, so a walk that followed it would go round in
  // circles. The two links after it would report units a second time under other names.
  fs::create_directory_symlink("..", dir_.File("tree/sub/loop"));
  fs::create_directory_symlink(dir_.File("tree/sub"), dir_.File("tree/linked"));
  fs::create_symlink("A.pas", dir_.File("tree/link.pas"));

  // The folder tree/sub/ is named beside tree, so D.PAS is found by both walks and counted twice,
  // which makes five. Its closing slash does not show up as a double one in the printed names.
  ProgramResult r =
      SortHere({"--check", "--exclude", "gen", "--exclude=*_TLB.pas", "tree", "tree/sub/"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "5 units not in order\n");
  EXPECT_EQ(r.out,
            "tree/A.pas:7: not in order\ntree/C.Dpr:7: not in order\ntree/b.PP:7: not in order\n"
            "tree/sub/D.PAS:7: not in order\ntree/sub/D.PAS:7: not in order\n");
  // The glob holds a slash, so it is matched against the path as printed and takes out the whole
  // folder sub, not just single units.
  EXPECT_EQ(SortHere({"--check", "--exclude", "tree/sub*", "tree"}).out,
            "tree/A.pas:7: not in order\ntree/C.Dpr:7: not in order\ntree/b.PP:7: not in order\n");
}

// A walk's units are written several at once, and said in the walk's order;
// a unit that a later walk or name reaches again is found sorted.
TEST_F(QuorvelSortTest, SortsAWalksUnitsOnceEachInTheWalksOrder) {
  // The list is in the walk's order. Names are compared by byte, so capitals come first, and
  // folders take their places among the files: a and b are walked before c.pas.
  const std::vector<std::string> units = {"tree/A.pas",   "tree/B.pas",   "tree/a/C.pas",
                                          "tree/a/D.pas", "tree/b/E.pas", "tree/c.pas"};
  for (const std::string& unit : units) {
    std::filesystem::create_directories(std::filesystem::path(dir_.File(unit)).parent_path());
    WriteBytes(dir_.File(unit), unit == "tree/B.pas" ? kNoBlockUnit : kTypicalUnit);
  }
  // The walk reports six units, the second folder two of them again, and the name given twice two
  // more. These ten are the 5 sorted, 4 left as they were and 1 without a block in the summary.
  // The repeats must find the sorted text, so the walk's writes have to be finished by then.
  const ProgramResult r = SortHere({"-v", "tree", "tree/a", "tree/A.pas", "tree/A.pas"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out,
            "tree/A.pas: sorted\ntree/B.pas: no declaration block\ntree/a/C.pas: sorted\n"
            "tree/a/D.pas: sorted\ntree/b/E.pas: sorted\ntree/c.pas: sorted\n"
            "tree/a/C.pas: already sorted\ntree/a/D.pas: already sorted\n"
            "tree/A.pas: already sorted\ntree/A.pas: already sorted\n");
  EXPECT_EQ(r.err, "5 units sorted, 4 left as they were, 1 without a declaration block\n");
  for (const std::string& unit : units) {
    EXPECT_EQ(ReadBytes(dir_.File(unit)), unit == "tree/B.pas" ? kNoBlockUnit : kTypicalUnitSorted)
        << unit;
  }
}

// A walk's units are written several folders at once, but each backup is
// checked against those written before it in the walk's order: two units
// of one folder with one backup's name, and a backup's name that links to
// another folder's backup.
TEST_F(QuorvelSortTest, AWalksBackupsAreCheckedInTheWalksOrder) {
  // U.PAS and U.pas differ in the case of the extension and so share the backup name U.BAK. U.PAS
  // comes first by byte order and gets it.
  for (const std::string unit :
       {"tree/a/U.PAS", "tree/a/U.pas", "tree/b/V.pas", "tree/c/W.pas", "tree/d/X.pas"}) {
    std::filesystem::create_directories(std::filesystem::path(dir_.File(unit)).parent_path());
    WriteBytes(dir_.File(unit), kTypicalUnit);
  }
  // The link leads from tree/b to tree/a/U.BAK, which does not exist until U.PAS is backed up.
  // Without following it, the backup of V.pas would overwrite that of U.PAS although the two names
  // differ.
  std::filesystem::create_symlink("../a/U.BAK", dir_.File("tree/b/V.BAK"));
  const ProgramResult r = SortHere({"--like-window", "tree"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "tree/a/U.PAS: sorted\ntree/c/W.pas: sorted\ntree/d/X.pas: sorted\n");
  EXPECT_EQ(r.err,
            "quorvel-sort: Cannot back up tree/a/U.pas: tree/a/U.BAK already holds the backup of "
            "tree/a/U.PAS from this run.\n"
            "quorvel-sort: Cannot back up tree/b/V.pas: tree/b/V.BAK already holds the backup of "
            "tree/a/U.PAS from this run.\n"
            "3 units sorted, 2 failed\n");
  // A unit whose backup is refused must not be sorted either, as nothing would be left to restore
  // it from. Both therefore keep their unsorted text while the run goes on to c and d.
  EXPECT_EQ(ReadBytes(dir_.File("tree/a/U.pas")), kTypicalUnit);
  EXPECT_EQ(ReadBytes(dir_.File("tree/b/V.pas")), kTypicalUnit);
  EXPECT_EQ(ReadBytes(dir_.File("tree/a/U.BAK")), kTypicalUnit);
}

// A walk's units said into a pipe that no one reads: they are written, and
// the name of the first ends the process by SIGPIPE, with nothing said of
// it, as a unit's report does with no walk.
TEST_F(QuorvelSortTest, ABrokenPipeEndsAWalksSortAtItsFirstName) {
  const std::vector<std::string> units = {"tree/a/A.pas", "tree/b/B.pas", "tree/c/C.pas"};
  for (const std::string& unit : units) {
    std::filesystem::create_directories(std::filesystem::path(dir_.File(unit)).parent_path());
    WriteBytes(dir_.File(unit), kTypicalUnit);
  }
  const std::string program = testing::ProgramUnderTest(QUORVEL_SORT_PATH);
  const std::string err = dir_.File("err.txt");
  int out[2];
  // The read end is closed before the fork, so neither process holds one and the first write to
  // the pipe raises SIGPIPE. Were it closed later, a short output could go into the pipe's buffer
  // without any error.
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Blocked and ignored signals are inherited through fork and exec. The child resets both, or a
    // test runner that ignores SIGPIPE would turn the expected signal into a write error.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The codes 99 for a failed setup and 98 for a failed exec are exits, not signals, so neither
    // can pass for the SIGPIPE expected below. _exit ends the child without running the exit
    // handlers or flushing the buffers it shares in copy with the test program.
    if (::chdir(dir_.path().c_str()) != 0 || err_fd < 0 || ::dup2(out[1], 1) < 0 ||
        ::dup2(err_fd, 2) < 0) {
      ::_exit(99);
    }
    ::execl(program.c_str(), program.c_str(), "-v", "tree", static_cast<char*>(nullptr));
    ::_exit(98);
  }
  ::close(out[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(ReadBytes(err), "");
  // All three units are sorted although the process died while naming the first, so the writes of
  // a batch are complete before its first report goes out.
  for (const std::string& unit : units) EXPECT_EQ(ReadBytes(dir_.File(unit)), kTypicalUnitSorted);
}

// More units than are taken at once: each batch runs while the walk goes
// on, and every unit is said in the walk's order, before what follows.
TEST_F(QuorvelSortTest, SaysAWalksUnitsInOrderBatchAfterBatch) {
  std::string said, checked;
  for (int k = 0; k < 700; ++k) {
    // Folders a and b take 300 units each and c the last 100. Adding 1000 gives all numbers four
    // digits, so their order as text is also their order as numbers, and the expected text can be
    // built in the order of the loop.
    const std::string unit = "tree/" + std::string(1, static_cast<char>('a' + k / 300)) + "/u" +
                             std::to_string(1000 + k) + ".pas";
    std::filesystem::create_directories(std::filesystem::path(dir_.File(unit)).parent_path());
    WriteBytes(dir_.File(unit), k % 7 ? kTypicalUnit : kNoBlockUnit);
    if (k % 7) said += unit + ": sorted\n";
    if (k % 7) checked += unit + ":7: not in order\n";
  }
  // Of the 700 units, 100 have a number divisible by 7 and no block, which leaves 600 out of
  // order. Naming u1001.pas again after the walk makes 601 and shows that its line follows all of
  // the walk's.
  ProgramResult r = SortHere({"--check", "tree", "tree/a/u1001.pas"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, checked + "tree/a/u1001.pas:7: not in order\n");
  EXPECT_EQ(r.err, "601 units not in order, 100 without a declaration block\n");
  r = SortHere({"tree", "tree/a/u1001.pas"});
  EXPECT_EQ(r.exit_status, 0);
  // The unit named again has been sorted by the walk, so without -v nothing is printed for it and
  // it appears in the summary as left as it was.
  EXPECT_EQ(r.out, said);
  EXPECT_EQ(r.err, "600 units sorted, 1 left as they were, 100 without a declaration block\n");
  // This is the last unit of the walk. Its being sorted shows that a last batch that is not full
  // is run as well.
  EXPECT_EQ(ReadBytes(dir_.File("tree/c/u1699.pas")), kTypicalUnitSorted);
}

// A folder the walk cannot read is reported where it falls among the units,
// on the stream that standard output and error share as on a terminal.
TEST_F(QuorvelSortTest, NamesADirectoryItCannotReadInTheWalksOrder) {
  std::filesystem::create_directories(dir_.File("tree/locked"));
  WriteBytes(dir_.File("tree/locked/L.pas"), kTypicalUnit);
  WriteBytes(dir_.File("tree/A.pas"), kTypicalUnit);
  WriteBytes(dir_.File("tree/m.pas"), kTypicalUnit);
  // Listed but not searched: nothing in it can be reached, and nothing is said.
  std::filesystem::create_directories(dir_.File("tree/searchless/deeper"));
  WriteBytes(dir_.File("tree/searchless/S.pas"), kTypicalUnit);
  WriteBytes(dir_.File("tree/searchless/deeper/D.pas"), kTypicalUnit);
  // The folder cannot even be listed, which is what must be reported. Its name falls between A.pas
  // and m.pas, so the place of the error among the units can be checked. The permissions are set
  // back at the end of the test.
  ASSERT_EQ(::chmod(dir_.File("tree/locked").c_str(), 0), 0);
  // With read permission but no search permission the names can be listed, but nothing behind them
  // can be examined or opened.
  ASSERT_EQ(::chmod(dir_.File("tree/searchless").c_str(), 0444), 0);
  // Root reads any directory, so a root run drops to an unprivileged user,
  // with a copy of the program that user can reach wherever the build is.
  std::vector<std::string> command = {QUORVEL_SORT_PATH};
  if (::geteuid() == 0) {
    // The unprivileged user must be able to enter the scratch directory, both to run the copied
    // program and to reach the tree.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    std::filesystem::copy_file(QUORVEL_SORT_PATH, dir_.File("quorvel-sort"));
    ASSERT_EQ(::chmod(dir_.File("quorvel-sort").c_str(), 0755), 0);
    command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
               dir_.File("quorvel-sort")};
  }
  // Both modes write nothing, so they also work for the unprivileged user, who may not change
  // these files.
  for (const char* mode : {"--check", "--diff"}) {
    std::vector<std::string> args = command;
    args.insert(args.end(), {mode, "tree"});
    ProgramSetup setup;
    setup.directory = dir_.path().string();
    ProgramResult r = testing::RunProgram(args[0], {args.begin() + 1, args.end()}, setup);
    const std::string error =
        "quorvel-sort: Cannot read directory tree/locked: Permission denied.\n";
    EXPECT_EQ(r.exit_status, 2);
    if (mode == std::string("--check")) {
      EXPECT_EQ(r.err, error + "2 units not in order\n");
      EXPECT_EQ(r.out, "tree/A.pas:7: not in order\ntree/m.pas:7: not in order\n");
    }
    // Both streams into one pipe, as a terminal or `2>&1` merges them.
    args.insert(args.begin(), {"-c", "exec \"$@\" 2>&1", "sh"});
    r = testing::RunProgram("/bin/sh", args, setup);
    EXPECT_EQ(r.exit_status, 2);
    const std::string a = mode == std::string("--check")
                              ? "tree/A.pas:7: not in order\n"
                              : "--- tree/A.pas\n+++ tree/A.pas\n" + kTypicalDiffHunk;
    const std::string m = mode == std::string("--check")
                              ? "tree/m.pas:7: not in order\n"
                              : "--- tree/m.pas\n+++ tree/m.pas\n" + kTypicalDiffHunk;
    // The error must stand between the two units. That holds just when the output for A.pas has
    // been flushed before the error is written, and it must be so for a diff of many lines as for
    // a single name.
    EXPECT_EQ(r.out, a + error + m +
                         (mode == std::string("--check") ? "2 units not in order\n"
                                                         : "2 units would change\n"));
  }
  ::chmod(dir_.File("tree/locked").c_str(), 0755);
  ::chmod(dir_.File("tree/searchless").c_str(), 0755);
}

TEST_F(QuorvelSortTest, WritesOneBackupPerCall) {
  const std::string other =
      "unit Other;\r\n  TForm1 = class(TForm)\r\n    b: T;\r\n    a: T;\r\n"
      "  private\r\n";
  WriteBytes(dir_.File("Unit1.pas"), kTypicalUnit);
  WriteBytes(dir_.File("Unit1.PAS"), other);
  WriteBytes(dir_.File("Linked.pas"), other);
  // A hard link has no original: both names lead to one file. Replacing one of them would leave
  // the other with the old text, so both are refused.
  ASSERT_EQ(::link(dir_.File("Linked.pas").c_str(), dir_.File("Link.pas").c_str()), 0);
  std::filesystem::create_symlink("Unit1.pas", dir_.File("Symlink.pas"));
  // Of the seven names two are sorted. The second Unsorted.pas would put sorted text over the
  // backup of the original, Unit1.PAS wants the backup name that Unit1.pas has taken, and
  // Symlink.pas leads to a file already backed up. With the two hard links that makes five
  // failures.
  ProgramResult r = SortHere({"--like-window", "Unsorted.pas", "Unsorted.pas", "Unit1.pas",
                              "Unit1.PAS", "Symlink.pas", "Linked.pas", "./Link.pas"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.out, "Unsorted.pas: sorted\nUnit1.pas: sorted\n");
  EXPECT_EQ(r.err,
            "quorvel-sort: Cannot back up Unsorted.pas: Unsorted.BAK already holds the backup of "
            "Unsorted.pas from this run.\n"
            "quorvel-sort: Cannot back up Unit1.PAS: Unit1.BAK already holds the backup of "
            "Unit1.pas from this run.\n"
            "quorvel-sort: Cannot back up Symlink.pas: it is the same file as Unit1.pas, backed "
            "up in this run.\n"
            "quorvel-sort: Cannot replace Linked.pas, which has other hard links.\n"
            "quorvel-sort: Cannot replace ./Link.pas, which has other hard links.\n"
            "2 units sorted, 5 failed\n");
  // The backup still holds the unsorted text, so naming the unit twice has not overwritten it with
  // the sorted version.
  EXPECT_EQ(ReadBytes(dir_.File("Unsorted.BAK")), kTypicalUnit);
  EXPECT_EQ(ReadBytes(dir_.File("Unit1.BAK")), kTypicalUnit);
  EXPECT_EQ(ReadBytes(dir_.File("Unit1.PAS")), other);
  EXPECT_EQ(ReadBytes(dir_.File("Linked.pas")), other);
  // A refused unit leaves no backup of its own, not even where the refusal has nothing to do with
  // the backup's name.
  for (const char* none : {"Symlink.BAK", "Linked.BAK", "Link.BAK"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_.File(none))) << none;
  }
}

TEST_F(QuorvelSortTest, FailingStandardOutputIsAnError) {
  // These cover the kinds of output: a diff, a check, a report, the help and the version. The unit
  // without a block needs -v, as it would otherwise print nothing and have nothing to fail on.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--diff", unsorted_},
                                               {"--check", unsorted_},
                                               {"-v", plain_},
                                               {"--help"},
                                               {"--version"}}) {
    ProgramSetup setup;
    // Writing to /dev/full fails with "no space left", while opening it succeeds. The error may
    // surface as late as the final flush, and the program must still exit with 2.
    setup.output_file = "/dev/full";
    ProgramResult r = QuorvelSort(args, setup);
    EXPECT_EQ(r.exit_status, 2) << args.front();
    EXPECT_EQ(r.err, "quorvel-sort: Cannot write to standard output: No space left on device.\n");
  }
}

TEST_F(QuorvelSortTest, OutputTooLargeToBufferThatFailsGivesTheReason) {
  // Larger than any output buffer: the write fails while it is printed, not
  // when it is flushed.
  std::string large = kTypicalUnit;
  const std::string line = "    Edit1: TEdit;";
  // The comment adds 1048576 characters to one line, so the sorted unit and its diff are both over
  // a megabyte.
  large.replace(large.find(line), line.size(), line + " // " + std::string(1 << 20, 'x'));
  WriteBytes(unsorted_, large);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--diff", unsorted_}, {"-"}, {"--diff", "-"}}) {
    ProgramSetup setup;
    // The input is set for each case, though the first one names a file and has no use for it.
    setup.input = large;
    setup.output_file = "/dev/full";
    ProgramResult r = QuorvelSort(args, setup);
    EXPECT_EQ(r.exit_status, 2) << args.back();
    EXPECT_EQ(r.err, "quorvel-sort: Cannot write to standard output: No space left on device.\n")
        << args.back();
  }
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  // The program's name in front and the hint at --help after it are the same for each case, so the
  // test adds them.
  std::string error;  // the first line of standard error
};

class UsageTest : public QuorvelSortTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, UsageErrorsSayWhatIsWrongAndExitWithTwo) {
  const UsageCase& c = GetParam();
  ProgramResult r = SortHere(c.args);
  EXPECT_EQ(r.exit_status, 2);
  // Nothing may go to standard output, since a script could take it for a result. The unit is
  // compared as well: the arguments have to be checked as a whole before the first file is
  // written, even where the faulty option comes after the file.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorvel-sort: " + c.error + "\n" + kTryHelp);
  EXPECT_EQ(ReadBytes(unsorted_), kTypicalUnit);
}

// Messages name an option as it was typed, so an abbreviation stays '--verb' and a cluster such as
// -qU3 is reported as '-q'. Where two pairs clash, the table's order decides and not the command
// line's: -v and -q are named although --no-backup and --backup come first. The Ambiguous case
// lists each option that starts with --n, so a new one has to be added there.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(
        UsageCase{"NoFile", {}, "missing FILE"},
        UsageCase{"FlagWithValue",
                  {"--check=false", "Unsorted.pas"},
                  "option '--check' doesn't allow an argument"},
        UsageCase{"LoneUnknownOption", {"--bogus"}, "unrecognized option '--bogus'"},
        UsageCase{"UnknownShortOption", {"-c", "Unsorted.pas"}, "invalid option -- 'c'"},
        UsageCase{"Ambiguous",
                  {"--n", "Unsorted.pas"},
                  "option '--n' is ambiguous; possibilities: '--no-summary' '--no-backup' "
                  "'--natural' '--no-natural' '--no-form-file' '--no-config'"},
        UsageCase{"MissingValue",
                  {"Unsorted.pas", "--exclude"},
                  "option '--exclude' requires an argument"},
        UsageCase{"OptionWithItsNoForm",
                  {"--no-form-file", "Unsorted.pas", "--form-file"},
                  "options '--no-form-file' and '--form-file' exclude each other"},
        UsageCase{"ClassWithoutName",
                  {"Unsorted.pas", "--class"},
                  "option '--class' requires an argument"},
        UsageCase{"StdinBesideFiles",
                  {"-", "Unsorted.pas"},
                  "FILE '-' (standard input) must be the only FILE"},
        UsageCase{"StdinFilenameWithoutStdin",
                  {"--stdin-filename", "U.pas", "Unsorted.pas"},
                  "option '--stdin-filename' needs FILE '-' (standard input)"},
        UsageCase{"BackupAndNoBackup",
                  {"--no-backup", "--backup", "Unsorted.pas"},
                  "options '--no-backup' and '--backup' exclude each other"},
        UsageCase{"CrlfAndKeepLineEnds",
                  {"--crlf", "Unsorted.pas", "--keep-line-ends"},
                  "options '--crlf' and '--keep-line-ends' exclude each other"},
        UsageCase{"LikeWindowAndAChoiceOfItsOwn",
                  {"--class=TFrame", "--like-window", "Unsorted.pas"},
                  "options '--class' and '--like-window' exclude each other"},
        UsageCase{"KeepGroupsAndSortWholeBlock",
                  {"--keep-groups", "--sort-whole-block", "Unsorted.pas"},
                  "options '--keep-groups' and '--sort-whole-block' exclude each other"},
        UsageCase{"LikeWindowSettlesTheGrouping",
                  {"--like-window", "--sort-whole-block", "Unsorted.pas"},
                  "options '--like-window' and '--sort-whole-block' exclude each other"},
        UsageCase{"QuietAndVerbose",
                  {"-q", "-v", "Unsorted.pas"},
                  "options '-q' and '-v' exclude each other"},
        UsageCase{"OfTwoClashesTheFirstOptionOfHelp",
                  {"--no-backup", "--backup", "-v", "-q", "Unsorted.pas"},
                  "options '-v' and '-q' exclude each other"},
        UsageCase{"ClashAsTyped",
                  {"--verb", "-qU3", "Unsorted.pas"},
                  "options '--verb' and '-q' exclude each other"},
        UsageCase{"BadColor",
                  {"--diff", "--color=sometimes", "Unsorted.pas"},
                  "option '--color' takes auto, always or never, not 'sometimes'"},
        UsageCase{"BadContext",
                  {"--diff", "-U", "three", "Unsorted.pas"},
                  "option '-U' takes a number of lines, not 'three'"},
        UsageCase{"BadContextJoined",
                  {"--diff", "-qUx", "Unsorted.pas"},
                  "option '-U' takes a number of lines, not 'x'"},
        UsageCase{"BadContextLong",
                  {"--diff", "--unified=x", "Unsorted.pas"},
                  "option '--unified' takes a number of lines, not 'x'"},
        UsageCase{"BadContextAbbreviatedApart",
                  {"--diff", "--uni", "x", "Unsorted.pas"},
                  "option '--uni' takes a number of lines, not 'x'"},
        UsageCase{
            "ContextWithoutValue", {"Unsorted.pas", "-U"}, "option '-U' requires an argument"},
        UsageCase{"AbbreviationWithoutValue",
                  {"Unsorted.pas", "--exc"},
                  "option '--exc' requires an argument"},
        UsageCase{"AbbreviatedFlagWithValue",
                  {"--che=1", "Unsorted.pas"},
                  "option '--che' doesn't allow an argument"},
        UsageCase{"FormatWithoutCheck",
                  {"--diff", "--format=github", "Unsorted.pas"},
                  "option '--format' needs option '--check'"},
        UsageCase{"BadFormat",
                  {"--check", "--forma", "json", "Unsorted.pas"},
                  "option '--forma' takes text, github or gcc, not 'json'"},
        UsageCase{"BadShell",
                  {"--completion=tcsh"},
                  "option '--completion' takes bash, zsh, fish or powershell, not 'tcsh'"}),
    testing::CaseName());

TEST_F(QuorvelSortTest, OptionsMayFollowFilesAndDashDashEndsThem) {
  EXPECT_EQ(SortHere({"Unsorted.pas", "--check"}).out, "Unsorted.pas:7: not in order\n");
  // A file with an option's name tells the two readings apart: after "--" it is sorted as a unit,
  // while taken as an option it would leave the run without any FILE.
  WriteBytes(dir_.File("--check"), kTypicalUnit);
  EXPECT_EQ(SortHere({"--no-backup", "--", "--check"}).out, "--check: sorted\n");
}

TEST_F(QuorvelSortTest, HelpReadsLikeASynopsisWithinEightyColumns) {
  ProgramResult help = QuorvelSort({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.err, "");
  // The first line has 40 characters with its line feed, and the 7 blanks after it bring the
  // second synopsis line under the first, past "Usage: ". Together that makes the 47 compared.
  EXPECT_EQ(help.out.substr(0, 47), "Usage: quorvel-sort [OPTION]... FILE...\n       ");
  std::istringstream lines(help.out);
  // The limit counts bytes, which equal columns as long as the help is plain ASCII.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(QuorvelSort({"-h"}).out, help.out);

  ProgramResult version = QuorvelSort({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "quorvel-sort " QUORVEL_VERSION "\n");
}

// PowerShell is not in Debian, so its completion is read, not run: one
// native completer for both names of the program, with every option of the
// table, its value's words and its help quoted as PowerShell reads them.
TEST_F(QuorvelSortTest, PowerShellCompletionHoldsTheOptionTable) {
  ProgramResult r = QuorvelSort({"--completion=powershell"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  // The text is compared up to the start of the option table. Should that line be missing, find
  // returns npos, substr takes the whole script and the comparison fails.
  EXPECT_EQ(r.out.substr(0, r.out.find("  $options = @(\n")),
            "# PowerShell completion for quorvel-sort, made from its option table.\n"
            "Register-ArgumentCompleter -Native -CommandName 'quorvel-sort', 'quorvel-sort.exe' "
            "-ScriptBlock {\n"
            "  param($wordToComplete, $commandAst, $cursorPosition)\n");
  // The entries cover an option without a value, one with a required value and a short form, and
  // one with an optional value and a list of words. The last is there for its quoting: a single
  // quote inside a single-quoted PowerShell string is written twice.
  for (const char* entry : {
           "    @{ Name = '--check'; Short = ''; Value = 'none'; Words = @(); Help = 'write "
           "nothing; name each unit whose block is not in order, and exit with 1 if there is one' "
           "}\n",
           "    @{ Name = '--unified'; Short = '-U'; Value = 'required'; Words = @(); Help = "
           "'show N lines of context around each change of the diff (3 by default)' }\n",
           "    @{ Name = '--color'; Short = ''; Value = 'optional'; Words = @('auto', 'always', "
           "'never'); Help = ",
           "Help = 'leave out of a directory''s walk what matches GLOB by name",
       }) {
    EXPECT_NE(r.out.find(entry), std::string::npos) << entry;
  }
  // One entry per option that --help lists.
  ProgramResult help = QuorvelSort({"--help"});
  size_t options = 0;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    // An option line starts with six blanks and "--" when it has no short form, or with two blanks
    // and a short option. Index 3 is the character after that first dash, so a long option written
    // at this indentation is not counted as a short one.
    options += line.starts_with("      --") || (line.starts_with("  -") && line[3] != '-');
  }
  size_t entries = 0;
  // The search goes on one character after the last match, so it always moves forward and ends
  // with npos after the last entry.
  for (size_t at = r.out.find("    @{ Name = '--"); at != std::string::npos;
       at = r.out.find("    @{ Name = '--", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, options);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
  // This is a rough check that the script is complete, as PowerShell is not there to parse it. It
  // counts brackets inside strings too, so a help text with an unmatched one would fail it.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{'),
            std::count(r.out.begin(), r.out.end(), '}'));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '('),
            std::count(r.out.begin(), r.out.end(), ')'));
}

// --diff as git's: hunk headers with the class line, -U, colours, names.
TEST_F(QuorvelSortTest, DiffTakesContextAndColorAsGitDoes) {
  ProgramResult r = SortHere({"--diff", "-U1", "Unsorted.pas"});
  EXPECT_EQ(r.out,
            "--- Unsorted.pas\n+++ Unsorted.pas\n"
            "@@ -6,6 +6,6 @@   TForm1 = class(TForm)\n"
            "   TForm1 = class(TForm)\r\n"
            "-    Edit1: TEdit;\r\n"
            "+    bevel1: TBevel;\r\n"
            "     Button1: TButton;\r\n"
            "+    Edit1: TEdit;\r\n"
            "     Label1: TLabel;\r\n"
            "-    bevel1: TBevel;\r\n"
            "     procedure Button1Click(Sender: TObject);\r\n");
  r = SortHere({"--diff", "--unified=0", "--color", "Unsorted.pas"});
  EXPECT_EQ(r.out,
            "\033[1m--- Unsorted.pas\033[m\n\033[1m+++ Unsorted.pas\033[m\n"
            "\033[36m@@ -7 +7 @@\033[m   TForm1 = class(TForm)\n"
            "\033[31m-    Edit1: TEdit;\033[m\r\n"
            "\033[32m+    bevel1: TBevel;\033[m\r\n"
            "\033[36m@@ -8,0 +9 @@\033[m   TForm1 = class(TForm)\n"
            "\033[32m+    Edit1: TEdit;\033[m\r\n"
            "\033[36m@@ -10 +10,0 @@\033[m   TForm1 = class(TForm)\n"
            "\033[31m-    bevel1: TBevel;\033[m\r\n");
  // auto: not on a terminal, whatever NO_COLOR says.
  for (const char* when : {"--color=auto", "--color=never"}) {
    EXPECT_EQ(SortHere({"--diff", when, "Unsorted.pas"}).out,
              "--- Unsorted.pas\n+++ Unsorted.pas\n" + kTypicalDiffHunk);
  }
}

TEST_F(QuorvelSortTest, PatchAppliesTheDiffOfNamesWithBlanksAtTheirEnds) {
  for (const char* name : {" Unit1.pas", "Unit1.pas ", " Unit 1.pas "}) {
    WriteBytes(dir_.File(name), kTypicalUnit);
    // This file is what a header with trimmed blanks would lead to. It has the same text, so the
    // patch would fit it, and the check at the end of the loop shows that it was not touched.
    WriteBytes(dir_.File("Unit1.pas"), kTypicalUnit);
    ProgramResult r = SortHere({"--diff", name});
    const std::string quoted = "\"" + std::string(name) + "\"";
    // The blanks at the ends are kept by the quotes, and the tab after the closing quote ends the
    // name, since it holds a blank.
    EXPECT_EQ(r.out.substr(0, r.out.find("@@")), "--- " + quoted + "\t\n+++ " + quoted + "\t\n");
    Patch(dir_.path().string(), r.out);
    EXPECT_EQ(ReadBytes(dir_.File(name)), kTypicalUnitSorted) << name;
    EXPECT_EQ(ReadBytes(dir_.File("Unit1.pas")), kTypicalUnit) << name;
    // The file is removed so that the next round starts with just its own name and the plain one
    // beside it.
    std::filesystem::remove(dir_.File(name));
  }
}

// Which walks leave what out: --exclude by name or by path from the folder
// named, however it was written; a project file's globs from its folder.
struct ExcludeCase {
  const char* name;
  std::vector<std::string> args;  // run in tree/
  std::string project_file;       // tree/quorvel.toml, if any
  // The names start the way the folder was given: walking "." prints "./src/B.pas", walking "src"
  // prints "src/B.pas".
  std::string out;
};

class ExcludeTest : public QuorvelSortTest, public ::testing::WithParamInterface<ExcludeCase> {
 protected:
  void SetUp() override {
    // The override replaces the base version, so it has to call it to get the three units of the
    // base fixture.
    QuorvelSortTest::SetUp();
    for (const char* unit :
         {"A.pas", "src/B.pas", "src/gen/G.pas", "src/ThirdParty/T.pas", "lib/ThirdParty/L.pas"}) {
      std::filesystem::create_directories(
          std::filesystem::path(dir_.File("tree/") + unit).parent_path());
      WriteBytes(dir_.File("tree/") + unit, kTypicalUnit);
    }
    // The .git folder makes tree/ the root of a project, so the search for quorvel.toml ends there
    // and a file further up cannot affect the cases.
    ASSERT_EQ(::mkdir(dir_.File("tree/.git").c_str(), 0755), 0);
  }
};

TEST_P(ExcludeTest, LeavesOutWhatMatches) {
  const ExcludeCase& c = GetParam();
  // An empty text means no file at all. Each test has its own scratch directory, so a project file
  // does not reach the next case.
  if (!c.project_file.empty()) WriteBytes(dir_.File("tree/quorvel.toml"), c.project_file);
  std::vector<std::string> args = {"--check"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ProgramSetup setup;
  // The program runs in tree/, one level below where SortHere() would start it, so that globs and
  // printed names are relative to the project's folder.
  setup.directory = dir_.File("tree");
  ProgramResult r = QuorvelSort(args, setup);
  EXPECT_EQ(r.out, c.out);
}

// A glob without a slash matches a name at any depth, so ThirdParty takes out both folders of that
// name, while src/ThirdParty takes one. A path may start at the folder named or be written as
// printed: walking src, both "ThirdParty/T.pas" and "src/gen" work. A project file's globs start
// at its own folder, even when the walk starts in src. Units named on the command line stay in
// unless --force-exclude is given, and -v then says that they were excluded.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExcludeTest,
    ::testing::Values(
        ExcludeCase{"None",
                    {"."},
                    "",
                    "./A.pas:7: not in order\n./lib/ThirdParty/L.pas:7: not in order\n"
                    "./src/B.pas:7: not in order\n./src/ThirdParty/T.pas:7: not in order\n"
                    "./src/gen/G.pas:7: not in order\n"},
        ExcludeCase{"ByNameAnywhere",
                    {"--exclude", "ThirdParty", "."},
                    "",
                    "./A.pas:7: not in order\n./src/B.pas:7: not in order\n./src/gen/G.pas:7: not "
                    "in order\n"},
        ExcludeCase{"ByPathFromDot",
                    {"--exclude", "src/ThirdParty", "."},
                    "",
                    "./A.pas:7: not in order\n./lib/ThirdParty/L.pas:7: not in order\n"
                    "./src/B.pas:7: not in order\n./src/gen/G.pas:7: not in order\n"},
        ExcludeCase{"AsAShellCompletesIt",
                    {"--exclude", "./src/ThirdParty/", "--exclude", "gen/", "."},
                    "",
                    "./A.pas:7: not in order\n./lib/ThirdParty/L.pas:7: not in order\n"
                    "./src/B.pas:7: not in order\n"},
        ExcludeCase{"ByPathFromDotSlashSrc",
                    {"--exclude", "gen", "--exclude", "gen/*", "./src"},
                    "",
                    "./src/B.pas:7: not in order\n./src/ThirdParty/T.pas:7: not in order\n"},
        ExcludeCase{"ByPathFromSrc",
                    {"--exclude", "ThirdParty/T.pas", "src"},
                    "",
                    "src/B.pas:7: not in order\nsrc/gen/G.pas:7: not in order\n"},
        ExcludeCase{"ByPathAsPrinted",
                    {"--exclude", "src/gen", "src"},
                    "",
                    "src/B.pas:7: not in order\nsrc/ThirdParty/T.pas:7: not in order\n"},
        ExcludeCase{"NamedUnitNever",
                    {"--exclude", "*.pas", "src/B.pas", "."},
                    "",
                    "src/B.pas:7: not in order\n"},
        ExcludeCase{"ProjectFile",
                    {"."},
                    "exclude = [\"src/ThirdParty\", \"G.pas\"]\n",
                    "./A.pas:7: not in order\n./lib/ThirdParty/L.pas:7: not in order\n"
                    "./src/B.pas:7: not in order\n"},
        ExcludeCase{"ProjectFileAsAShellCompletesIt",
                    {"."},
                    "exclude = [\"./src/ThirdParty/\", \"lib//\"]\n",
                    "./A.pas:7: not in order\n./src/B.pas:7: not in order\n"
                    "./src/gen/G.pas:7: not in order\n"},
        ExcludeCase{"ProjectFileFromBelow",
                    {"src"},
                    "exclude = \"src/ThirdParty\"\n",
                    "src/B.pas:7: not in order\nsrc/gen/G.pas:7: not in order\n"},
        ExcludeCase{"ProjectFileNotForANamedUnit",
                    {"src/gen/G.pas"},
                    "exclude = \"src\"\n",
                    "src/gen/G.pas:7: not in order\n"},
        ExcludeCase{"ForceExcludeNamedUnits",
                    {"--force-exclude", "--exclude", "*.pas", "src/B.pas", "A.pas", "src"},
                    "",
                    ""},
        ExcludeCase{
            "ForceExcludeByAFolderOfTheirPaths",
            {"--force-exclude", "--exclude", "ThirdParty", "--exclude", "src/gen",
             "src/ThirdParty/T.pas", "./src/gen/G.pas", "lib/ThirdParty/L.pas", "src/B.pas"},
            "",
            "src/B.pas:7: not in order\n"},
        ExcludeCase{"ForceExcludeByTheProjectFile",
                    {"--force-exclude", "src/ThirdParty/T.pas", "./src/gen/G.pas", "A.pas"},
                    "exclude = [\"src/ThirdParty\", \"G.pas\"]\n",
                    "A.pas:7: not in order\n"},
        ExcludeCase{
            "ForceExcludeVerbose",
            {"-v", "--force-exclude", "--exclude", "B.pas", "A.pas", "src/B.pas", "src/gen/G.pas"},
            "",
            "A.pas:7: not in order\nsrc/B.pas: excluded\nsrc/gen/G.pas:7: not in order\n"},
        ExcludeCase{"ForceExcludeNoConfig",
                    {"--force-exclude", "--no-config", "src/gen/G.pas"},
                    "exclude = \"src\"\n",
                    "src/gen/G.pas:7: not in order\n"},
        ExcludeCase{"NoConfig",
                    {"--no-config", "src"},
                    "exclude = \"src\"\n",
                    "src/B.pas:7: not in order\nsrc/ThirdParty/T.pas:7: not in order\n"
                    "src/gen/G.pas:7: not in order\n"}),
    testing::CaseName());

// On Linux a backslash is part of a name, so "x\\B.pas" is no B.pas.
TEST_F(QuorvelSortTest, ExcludeSplitsNamesAtTheSystemsSeparatorOnly) {
  std::filesystem::create_directories(dir_.File("tree/d"));
  for (const char* unit : {"tree/B.pas", "tree/d/B.pas", "tree/d/x\\B.pas", "tree/x\\B.pas"}) {
    WriteBytes(dir_.File(unit), kTypicalUnit);
  }
  // Both folders lose their B.pas, and both units with a backslash in the name stay. Splitting at
  // the backslash would leave B.pas as the last part and drop them too.
  EXPECT_EQ(SortHere({"--check", "--exclude", "B.pas", "tree"}).out,
            "tree/d/x\\B.pas:7: not in order\ntree/x\\B.pas:7: not in order\n");
}

// quorvel.toml is looked for up to the project's root only, and obeyed only
// when the user or root owns it.
TEST_F(QuorvelSortTest, ProjectFilesAboveTheRootOrOfOthersAreNotObeyed) {
  // These fields are in order as text and out of order as numbers. Status 1 therefore means that a
  // project file with natural = true was obeyed, and status 0 that it was not.
  const std::string numbers =
      "  TForm1 = class(TForm)\r\n    Button10: TButton;\r\n    Button2: TButton;\r\n  private\r\n";
  std::filesystem::create_directories(dir_.File("shared/repo/src"));
  WriteBytes(dir_.File("shared/quorvel.toml"), "natural = true\n");
  WriteBytes(dir_.File("shared/repo/src/U.pas"), numbers);
  EXPECT_EQ(SortHere({"--check", "shared/repo/src/U.pas"}).exit_status, 1) << "obeyed";
  for (const char* root : {".git", ".hg", ".svn"}) {
    // The marker is an empty file here, not a folder, and that is enough to end the search. It is
    // removed after each round, so each of the three names is tested alone.
    WriteBytes(dir_.File("shared/repo/") + root, "");
    EXPECT_EQ(SortHere({"--check", "shared/repo/src/U.pas"}).exit_status, 0) << root;
    std::filesystem::remove(dir_.File("shared/repo/") + root);
  }
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  // The file carries two settings to show that none of it is used. Its exclude would keep the walk
  // from finding the unit, which is reported by name and by the walk, so two lines are expected.
  WriteBytes(dir_.File("shared/repo/quorvel.toml"), "natural = true\nexclude = \"src\"\n");
  ASSERT_EQ(::chown(dir_.File("shared/repo/quorvel.toml").c_str(), 65534, 65534), 0);
  ProgramResult r = SortHere({"--check", "shared/repo/src/U.pas", "shared/repo"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "shared/repo/src/U.pas:2: not in order\nshared/repo/src/U.pas:2: not in order\n")
      << "the natural order of shared/, as if repo/'s file were not there";
  // Both arguments lead to the same project file, but the warning comes once. The file is skipped
  // rather than ending the search, so the one in shared/, further up, decides.
  EXPECT_EQ(r.err, "quorvel-sort: warning: Ignoring project file " +
                       dir_.File("shared/repo/quorvel.toml") +
                       ", owned by user 65534, neither you nor root.\n2 units not in order\n");
}

// The search climbs the folders that hold a unit, whatever links name them,
// so a link into a repository stops it at that repository's root; and a
// quorvel.toml that is itself a link is passed over with a warning. Either
// project file, obeyed, would leave the unit out or sort it naturally, which
// it is in.
TEST_F(QuorvelSortTest, ProjectFilesAreLookedForAlongTheRealPathAndNeverThroughALink) {
  // Here the fields are in natural order and out of order as text, the reverse of the test above.
  // Status 1 now means that no project file was obeyed.
  const std::string numbers =
      "  TForm1 = class(TForm)\r\n    Button2: TButton;\r\n    Button10: TButton;\r\n  private\r\n";
  std::filesystem::create_directories(dir_.File("repo/.git"));
  std::filesystem::create_directories(dir_.File("repo/src"));
  std::filesystem::create_directories(dir_.File("outside"));
  WriteBytes(dir_.File("quorvel.toml"), "exclude = \"*\"\nnatural = true\n");
  WriteBytes(dir_.File("repo/src/U.pas"), numbers);
  // Climbing by the name as typed would go from outside/l to outside and on to the project file at
  // the top. The real path goes from repo/src to repo, where .git ends the search before that file
  // is reached.
  std::filesystem::create_directory_symlink("../repo/src", dir_.File("outside/l"));
  for (const char* name : {"outside/l", "outside/l/U.pas"}) {
    const ProgramResult r = SortHere({"--check", name});
    EXPECT_EQ(r.exit_status, 1) << name;
    EXPECT_EQ(r.out, "outside/l/U.pas:2: not in order\n") << name << ": not above repo/.git";
  }

  WriteBytes(dir_.File("natural.toml"), "natural = true\n");
  // The link leads from repo/src two levels up to natural.toml, which is a valid file. It is
  // passed over for being a link, whatever it points to.
  std::filesystem::create_symlink("../../natural.toml", dir_.File("repo/src/quorvel.toml"));
  const ProgramResult r = SortHere({"--check", "repo/src/U.pas", "outside/l/U.pas"});
  EXPECT_EQ(r.exit_status, 1);
  // Each unit is printed under the name it was given, though both names are one file. The warning
  // gives the project file's real place and comes once for the two.
  EXPECT_EQ(r.out, "repo/src/U.pas:2: not in order\noutside/l/U.pas:2: not in order\n");
  EXPECT_EQ(r.err, "quorvel-sort: warning: Ignoring project file " +
                       dir_.File("repo/src/quorvel.toml") +
                       ", a symbolic link.\n2 units not in order\n");
}

}  // namespace
}  // namespace quorvel
