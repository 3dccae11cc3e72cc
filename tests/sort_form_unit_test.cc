// The sort run against real files: what it writes, and that a failure at any
// step of a write loses nothing.
#include "sort/sort_form_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "env/error.h"
#include "helpers/mem_env.h"
#include "order/icu_collation.h"
#include "sort/sort_run.h"
#include "tests/support/case_name.h"
#include "tests/support/fault_env.h"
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
using testing::ScratchDir;
using testing::SortFormUnitTest;
using testing::WriteBytes;

// The unit goes in with LF line ends, yet the backup is compared with kTypicalUnit, which is CR LF
// ended. The backup thus keeps the lines as read, in their old order, but not the bytes: both
// files are written with CR LF.
TEST_F(SortFormUnitTest, SortsTheBlockAndKeepsTheUnitAsReadInTheBackup) {
  WriteBytes(unit_, testing::WithLineEnds(kTypicalUnit, "\n"));
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
}

// A unit already in order still counts as having a block, so the second run returns true and
// writes again. Its backup replaces the first one, and the unsorted text is then in neither file.
TEST_F(SortFormUnitTest, ASecondRunBacksUpTheSortedUnit) {
  WriteBytes(unit_, kTypicalUnit);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnitSorted);
}

// The order is already right here, so what changes is the line ends: each CR becomes CR LF, and
// the last line gets the end it lacked. The backup is normalised in the same way, which makes the
// two files equal.
TEST_F(SortFormUnitTest, RewritesASortedUnitWithCrLfLineEnds) {
  const std::string cr_only = testing::WithLineEnds(kTypicalUnitSorted, "\r");
  WriteBytes(unit_, cr_only.substr(0, cr_only.size() - 1));  // no line end after "end."
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnitSorted);
}

// Ctrl-Z (0x1A) at the very end is taken as an end-of-file mark, however often it is repeated. The
// run goes on as if it were absent, and it is not carried into the backup either.
TEST_F(SortFormUnitTest, DropsCtrlZPaddingFromBothFiles) {
  WriteBytes(unit_, kTypicalUnit + "\x1a\x1a");
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
}

// The backup's name is the unit's with the extension .BAK, so for Form.BAK the two are one file.
// Going on would write the backup over its own source, so the run is refused before the file is
// touched.
TEST_F(SortFormUnitTest, NeverBacksUpAUnitOntoItself) {
  const std::string bak = dir_.File("Form.BAK");
  WriteBytes(bak, kTypicalUnit);
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(bak); }), "Cannot back up " + bak + " onto itself");
  EXPECT_EQ(ReadBytes(bak), kTypicalUnit);
}

TEST_F(SortFormUnitTest, RefusesTextAfterCtrlZAndWritesNothing) {
  // The mark and the text are separate literals because a hex escape takes in every hex digit that
  // follows: in "\x1aend." the e would become part of the escape.
  WriteBytes(unit_, kTypicalUnit + "\x1a" + "end.\r\n");
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }), "Text after end-of-file mark in " + unit_);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));
}

// Texts in which the run finds nothing to sort. That is an ordinary outcome, told by the return
// value and not by an error.
struct NoBlockCase {
  const char* name;
  std::string unit;
};

class NoBlock : public SortFormUnitTest, public ::testing::WithParamInterface<NoBlockCase> {};

// With no block the line ends are not normalised either: the NoEnd case is LF ended and must come
// back byte for byte. No backup is made, since nothing is replaced.
TEST_P(NoBlock, ReturnsFalseAndWritesNothing) {
  WriteBytes(unit_, GetParam().unit);
  EXPECT_FALSE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), GetParam().unit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));
}

// Each case lacks one thing a sortable block needs: any text at all, a second component to order
// against the first, a class line that names TForm as the ancestor (here it is TForm1), or a line
// after the declarations that closes them.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoBlock,
    ::testing::Values(
        NoBlockCase{"Empty", ""},
        NoBlockCase{"OneComponent", "  TForm1 = class(TForm)\r\n    B: TButton;\r\n  private\r\n"},
        NoBlockCase{"NoClassLine",
                    "  TForm1 = class(TForm1)\r\n    B: TButton;\r\n    A: TButton;\r\n"},
        NoBlockCase{"NoEnd", "  TForm1 = class(TForm)\n    B: TButton;\n    A: TButton;\n"}),
    testing::CaseName());

// A write that fails at one step, and what must then be on disk.
struct FaultCase {
  const char* name;
  // The operation that is made to fail. Together with the occurrence it picks one point in the
  // run, such as the second rename, which puts the sorted unit in place.
  testing::Step step;
  int occurrence;       // 1: the backup's write, 2: the unit's
  const char* message;  // "%s" stands for the name the error names, "%u" for the unit's
  const char* reason;   // the system's reason the error carries, or null
  bool backup_is_new;   // false: the earlier backup is intact
  // True just for the folder sync after the unit's rename: the sorted text is in place by then, so
  // the run reports an error although the unit has changed.
  bool unit_is_new = false;
};

class WriteFault : public SortFormUnitTest, public ::testing::WithParamInterface<FaultCase> {};

// Both files exist beforehand, so the test can tell an old file left intact from one replaced or
// torn. After any failure each must hold one whole text, and the folder must hold these two names
// alone.
TEST_P(WriteFault, LosesNothing) {
  const FaultCase& c = GetParam();
  WriteBytes(unit_, kTypicalUnit);
  WriteBytes(backup_, "an earlier backup\r\n");
  testing::FaultEnv env(Env::Default());
  env.FailAt(c.step, c.occurrence);
  SortOptions options;
  options.env = &env;

  std::string expected = c.message;
  // A create error names the file the user knows, the backup or the unit, not the temporary file
  // that could not be made. Messages without a placeholder are left as they are.
  if (size_t at = expected.find("%s"); at != std::string::npos) {
    expected.replace(at, 2, c.occurrence == 1 ? backup_ : unit_);
  }
  if (size_t at = expected.find("%u"); at != std::string::npos) expected.replace(at, 2, unit_);
  std::string reason = "none";
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_, options); }, &reason), expected);
  EXPECT_EQ(reason, c.reason ? c.reason : "none");
  // Shows that the planned fault was really reached, so the error did not come from some other
  // step.
  EXPECT_TRUE(env.Failed());
  EXPECT_EQ(ReadBytes(unit_), c.unit_is_new ? kTypicalUnitSorted : kTypicalUnit);
  EXPECT_EQ(ReadBytes(backup_), c.backup_is_new ? kTypicalUnit : "an earlier backup\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas")) << "a temporary file was left";
}

using testing::kFaultReason;
using testing::Step;
// The cases follow the order of the writes: create, write, sync, close, rename, folder sync, first
// for the backup and then for the unit. Up to the backup's rename both old files stand; from its
// folder sync on, the backup is new; only the last case has a new unit too. An exception thrown
// within a write is reported as lack of memory and carries no system reason.
INSTANTIATE_TEST_SUITE_P(
    Steps, WriteFault,
    ::testing::Values(
        FaultCase{"CreateBackup", Step::kCreate, 1, "Cannot create file %s", kFaultReason, false},
        FaultCase{"WriteBackup", Step::kWrite, 1, "Stream write error", kFaultReason, false},
        FaultCase{"ThrowInBackup", Step::kThrowInWrite, 1, "Out of memory while sorting %u",
                  nullptr, false},
        FaultCase{"SyncBackup", Step::kSync, 1, "Stream write error", kFaultReason, false},
        FaultCase{"CloseBackup", Step::kClose, 1, "Stream write error", kFaultReason, false},
        FaultCase{"RenameBackup", Step::kRename, 1, "Stream write error", kFaultReason, false},
        // The backup is in place, but perhaps not durably: the unit is not touched.
        FaultCase{"SyncBackupDir", Step::kSyncDir, 1, "Stream write error", kFaultReason, true},
        FaultCase{"CreateUnit", Step::kCreate, 2, "Cannot create file %s", kFaultReason, true},
        FaultCase{"WriteUnit", Step::kWrite, 2, "Stream write error", kFaultReason, true},
        FaultCase{"ThrowInUnit", Step::kThrowInWrite, 2, "Out of memory while sorting %u", nullptr,
                  true},
        FaultCase{"SyncUnit", Step::kSync, 2, "Stream write error", kFaultReason, true},
        FaultCase{"CloseUnit", Step::kClose, 2, "Stream write error", kFaultReason, true},
        FaultCase{"RenameUnit", Step::kRename, 2, "Stream write error", kFaultReason, true},
        FaultCase{"SyncUnitDir", Step::kSyncDir, 2, "Stream write error", kFaultReason, true,
                  true}),
    testing::CaseName());

// A unit that is no longer the file the run read, and what must then be on
// disk: never the sorted text over the newer one, and no temporary file.
struct ChangeCase {
  const char* name;
  // Called before the run, this only arms the environment; the change takes effect when the run
  // reaches the read or the check. A plain function pointer is enough because the lambdas capture
  // nothing.
  void (*change)(testing::FaultEnv& env, const std::string& unit);
  bool backup_is_new;  // false: the earlier backup is intact
  bool unit_is_gone;   // the change removed the unit
};

class ChangedUnit : public SortFormUnitTest, public ::testing::WithParamInterface<ChangeCase> {};

// However the change shows itself, the user gets the same message, and it carries no system
// reason, as no system call is to blame.
TEST_P(ChangedUnit, IsLeftAsItIs) {
  const ChangeCase& c = GetParam();
  WriteBytes(unit_, kTypicalUnit);
  WriteBytes(backup_, "an earlier backup\r\n");
  testing::FaultEnv env(Env::Default());
  c.change(env, unit_);
  SortOptions options;
  options.env = &env;

  std::string reason;
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_, options); }, &reason),
            "File " + unit_ + " changed while it was being sorted");
  EXPECT_EQ(reason, "none");
  // A new backup holds the text as read: the only copy of it once the unit changed.
  EXPECT_EQ(ReadBytes(backup_), c.backup_is_new ? kTypicalUnit : "an earlier backup\r\n");
  // A unit removed during the run must stay removed: putting the sorted text in its place would
  // bring back a file that somebody deleted.
  if (c.unit_is_gone) {
    EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK")) << "a temporary file was left";
  } else {
    // The environment feigns these changes, so the bytes on disk are still the ones first written.
    // Sorted text here would mean that the run replaced the unit in spite of the change.
    EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
    EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas")) << "a temporary file was left";
  }
}

// The first two changes show while the unit is read, before any backup is put in place, so the
// earlier backup survives. The last two show at the check before the unit's rename, when the new
// backup is already there.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedUnit,
    ::testing::Values(
        ChangeCase{
            "ShortRead",
            [](testing::FaultEnv& env, const std::string&) { env.FailAt(Step::kShortRead, 1); },
            false, false},
        ChangeCase{
            "GrownWhileRead",
            [](testing::FaultEnv& env, const std::string&) { env.FailAt(Step::kGrownRead, 1); },
            false, false},
        ChangeCase{"SavedBeforeTheRename",
                   [](testing::FaultEnv& env, const std::string& unit) { env.ChangeStatOf(unit); },
                   true, false},
        ChangeCase{
            "GoneBeforeTheRename",
            [](testing::FaultEnv& env, const std::string& unit) { env.RemoveBeforeStat(unit); },
            true, true}),
    testing::CaseName());

// A rename gives the new file to one name only: Other.pas would go on holding the unsorted text,
// and the two names would no longer be one file. The refusal comes before a backup is made.
TEST_F(SortFormUnitTest, RefusesAUnitWithOtherHardLinksAndWritesNothing) {
  WriteBytes(unit_, kTypicalUnit);
  const std::string other = dir_.File("Other.pas");
  std::filesystem::create_hard_link(unit_, other);
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }),
            "Cannot replace " + unit_ + ", which has other hard links");
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Other.pas", "Unit1.pas"));
}

TEST_F(SortFormUnitTest, WritesOnceFromTheLinesAsRead) {
  WriteBytes(unit_, kTypicalUnit);
  testing::FaultEnv env(Env::Default());
  // The second rename is the unit's, so Write() fails at its latest point before the unit is
  // replaced: the backup is in place and the sorted text is ready.
  env.FailAt(Step::kRename, 2);
  SortOptions options;
  options.env = &env;
  WritingRun run(unit_, options);
  // These views point into text they do not own, so they can be compared after the write only
  // while the run keeps that text alive and unmoved. The comparison is by characters and order,
  // and would show lines sorted in place.
  const std::vector<std::string_view> as_read = run.Lines().Views();
  EXPECT_EQ(ErrorOf([&] { std::move(run).Write(); }), "Stream write error");
  EXPECT_EQ(run.Lines().Views(), as_read);
  // A run is spent after one attempt, even a failed one: the second call returns false and does
  // not try again, so the unit stays unsorted.
  EXPECT_FALSE(std::move(run).Write());  // NOLINT(bugprone-use-after-move): once only
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas")) << "a temporary file was left";
}

// A writing run writes its backup beside the unit while it sorts; until
// Write() nothing is replaced, and a run never written leaves nothing.
class UnwrittenRun : public SortFormUnitTest, public ::testing::WithParamInterface<int> {};

// The failed backup write must stay silent here: the constructor does not throw, and the error has
// no one to go to when Write() is not called.
TEST_P(UnwrittenRun, LeavesTheFolderAsItWas) {
  WriteBytes(unit_, kTypicalUnit);
  WriteBytes(backup_, "an earlier backup\r\n");
  testing::FaultEnv env(Env::Default());
  // Occurrences count from 1, so 0 stands for a run without a fault.
  if (GetParam() > 0) env.FailAt(Step::kWrite, GetParam());
  SortOptions options;
  options.env = &env;
  {
    // The inner scope ends the run before the folder is listed. While the run lives, its temporary
    // backup may lie beside the unit; its destructor has to remove it.
    WritingRun run(unit_, options);
    EXPECT_TRUE(run.HasBlock());
    EXPECT_EQ(ReadBytes(backup_), "an earlier backup\r\n");
  }
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
  EXPECT_EQ(ReadBytes(backup_), "an earlier backup\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas")) << "a temporary file was left";
}

// 0: the backup is written; 1: its write fails.
INSTANTIATE_TEST_SUITE_P(BackupWrites, UnwrittenRun, ::testing::Values(0, 1));

// A block the sort refuses once the write has begun (its backup filling
// beside the sort): the sort's refusal is what the user hears, before any
// of the write's own, and what the write began is gone.
struct RefusedWhileBegunCase {
  const char* name;
  const char* unit;                          // the file's name in the scratch folder
  // Runs before the folder is recorded, so what it adds counts as part of the state to be kept.
  void (*prepare)(const std::string& unit);  // what else the folder holds
};

class RefusedWhileBegun : public SortFormUnitTest,
                          public ::testing::WithParamInterface<RefusedWhileBegunCase> {};

TEST_P(RefusedWhileBegun, SaysTheSortsRefusalAndLeavesNothing) {
  const RefusedWhileBegunCase& c = GetParam();
  const std::string unit = dir_.File(c.unit);
  const std::string text =
      "unit Unit1;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n"
      "    Zed: (zOne, zTwo);\r\n    Alpha: array[zOne..zTwo] of Integer;\r\n  end;\r\n"
      "implementation\r\nend.\r\n";
  WriteBytes(unit, text);
  c.prepare(unit);
  // Every file of the folder, and what it holds.
  const auto folder = [&] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : dir_.Names())
      files.emplace_back(name, ReadBytes(dir_.File(name)));
    return files;
  };
  const auto before = folder();
  // Both passes use the same folder, so the second also relies on the first having left nothing.
  // Without a backup there is no backup write to undo, and the refusal must read the same.
  for (bool backup : {true, false}) {
    SortOptions options;
    options.backup = backup;
    EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit, options); }),
              unit +
                  ":6: Cannot sort the declaration block: the declaration that starts here uses "
                  "names that the sort would declare below it");
    EXPECT_EQ(folder(), before) << "a file was written or left";
  }
}

// The last two cases would each be refused for a reason of their own, the other hard link or the
// backup onto itself. They show that the sort's refusal comes ahead of those.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedWhileBegun,
    ::testing::Values(
        RefusedWhileBegunCase{"BesideAnEarlierBackup", "Unit1.pas",
                              [](const std::string& unit) {
                                WriteBytes(
                                    std::filesystem::path(unit).replace_extension(".BAK").string(),
                                    "an earlier backup\r\n");
                              }},
        RefusedWhileBegunCase{"WithOtherHardLinks", "Unit1.pas",
                              [](const std::string& unit) {
                                std::filesystem::create_hard_link(
                                    unit, std::filesystem::path(unit).parent_path() / "Other.pas");
                              }},
        RefusedWhileBegunCase{"NamedAsItsOwnBackup", "Form.BAK", [](const std::string&) {}}),
    testing::CaseName());

TEST(SortRunTest, RefusesALineTooLongToCollate) {
  MemEnv env;
  // The name alone is kMaxCollatedLine + 1 characters, so the line is over the limit whether or
  // not its indent and type are counted.
  const std::string long_line = "    X" + std::string(kMaxCollatedLine, 'x') + ": T;";
  env.SetFile("u.pas", "  TForm1 = class(TForm)\r\n    \xc3\xa4: TEdit;\r\n" + long_line +
                           "\r\n  private\r\n");
  SortOptions options;
  options.env = &env;
  EXPECT_EQ(ErrorOf([&] { SortFormUnit("u.pas", options); }), "Line too long to sort in u.pas");
  // The unit is still the one file in memory: neither a backup nor a temporary file remains after
  // the refusal.
  EXPECT_EQ(env.FileCount(), 1u);
}

}  // namespace
}  // namespace quorvel
