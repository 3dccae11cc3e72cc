// Another program's save in the last instant before the run replaces the
// unit, through the seam just before the replace: it must stand, and the
// run must say the unit changed.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "sort/sort_form_unit.h"
#include "sort/sort_run.h"
#include "tests/support/case_name.h"
#include "tests/support/fault_env.h"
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

// The editor's text: the unit with one line changed, of the same size.
std::string EditedUnit() {
  std::string text = kTypicalUnit;
  text.replace(text.find("Edit1"), 5, "Edit9");
  return text;
}

// Writes `text` over `unit` in place, as an editor that saves in place, and
// keeps its size and its modification time: only a lease can tell.
void SaveInPlaceUnseen(const std::string& unit, const std::string& text) {
  struct stat st;
  ASSERT_EQ(::stat(unit.c_str(), &st), 0);
  const int fd = ::open(unit.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

struct LastInstantCase {
  const char* name;
  void (*save)(const std::string& unit);  // what the other program does
  std::string unit_after;                 // what the unit then holds
};

class SavedInTheLastInstant : public SortFormUnitTest,
                              public ::testing::WithParamInterface<LastInstantCase> {};

TEST_P(SavedInTheLastInstant, StandsAndTheRunSaysTheUnitChanged) {
  const LastInstantCase& c = GetParam();
  WriteBytes(unit_, kTypicalUnit);
  testing::FaultEnv env(Env::Default());
  env.BeforeReplace([&] { c.save(unit_); });
  SortOptions options;
  options.env = &env;
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_, options); }),
            "File " + unit_ + " changed while it was being sorted");
  EXPECT_EQ(ReadBytes(unit_), c.unit_after);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  std::vector<std::string> names = dir_.Names();
  std::erase(names, "Other.pas");
  EXPECT_THAT(names, ElementsAre("Unit1.BAK", "Unit1.pas")) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SavedInTheLastInstant,
    ::testing::Values(
        LastInstantCase{"ByRename",
                        [](const std::string& unit) {
                          WriteBytes(unit + ".new", EditedUnit() + "// more\r\n");
                          ASSERT_EQ(std::rename((unit + ".new").c_str(), unit.c_str()), 0);
                        },
                        EditedUnit() + "// more\r\n"},
        LastInstantCase{"ByRenameOfTheSameSizeAndTime",
                        [](const std::string& unit) {
                          struct stat st;
                          ASSERT_EQ(::stat(unit.c_str(), &st), 0);
                          WriteBytes(unit + ".new", EditedUnit());
                          const struct timespec times[2] = {st.st_atim, st.st_mtim};
                          ASSERT_EQ(::utimensat(AT_FDCWD, (unit + ".new").c_str(), times, 0), 0);
                          ASSERT_EQ(std::rename((unit + ".new").c_str(), unit.c_str()), 0);
                        },
                        EditedUnit()},
        LastInstantCase{"InPlace",
                        [](const std::string& unit) { WriteBytes(unit, EditedUnit() + "x"); },
                        EditedUnit() + "x"},
        LastInstantCase{"InPlaceOfTheSameSizeAndTime",
                        [](const std::string& unit) { SaveInPlaceUnseen(unit, EditedUnit()); },
                        EditedUnit()},
        // Two names would then hold different texts.
        LastInstantCase{"ByAHardLink",
                        [](const std::string& unit) {
                          std::filesystem::create_hard_link(
                              unit, std::filesystem::path(unit).parent_path() / "Other.pas");
                        },
                        kTypicalUnit}),
    testing::CaseName());

// A program that opens the unit for writing while a run holds it waits only
// as long as the run takes to let go, not the system's lease-break time
// (45 s), and its save stands beside the earlier backup.
TEST_F(SortFormUnitTest, AWriterIsNotKeptWaitingAndItsSaveStands) {
  WriteBytes(unit_, kTypicalUnit);
  WriteBytes(backup_, "an earlier backup\r\n");
  SortOptions options;
  WritingRun run(unit_, options);
  const std::string saved = EditedUnit();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);  // a writer still waiting then is ended
    const int fd = ::open(unit_.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || ::write(fd, saved.data(), saved.size()) != static_cast<ssize_t>(saved.size())) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(ErrorOf([&] { std::move(run).Write(); }),
            "File " + unit_ + " changed while it was being sorted");
  EXPECT_EQ(ReadBytes(unit_), saved);
  // What the run read may be torn: it does not replace the earlier backup.
  EXPECT_EQ(ReadBytes(backup_), "an earlier backup\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
}

// A program that has the unit open for writing when the run reads it may
// write after the read: the run refuses and writes nothing, as long as the
// lease says so (here: a unit of the user's own).
TEST_F(SortFormUnitTest, AUnitOpenForWritingAtTheReadIsRefused) {
  WriteBytes(unit_, kTypicalUnit);
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);
    const int fd = ::open(unit_.c_str(), O_WRONLY);
    char byte = 'x';
    if (fd < 0 || ::write(ready[1], &byte, 1) != 1) ::_exit(1);
    ::_exit(::read(done[0], &byte, 1) == 1 ? 0 : 1);  // holds it until told
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }),
            unit_ + " is open for writing in another program");
  EXPECT_EQ(::write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));
  // Once it has let go, the run goes ahead.
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }), "");
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
}

// A second run on the unit, started while a first holds it, waits for its
// turn: it reads what the first wrote, rather than the text the first
// replaces (and would then say the unit changed, of our own run).
TEST_F(SortFormUnitTest, ASecondRunWaitsForTheFirstsTurn) {
  WriteBytes(unit_, kTypicalUnit);
  SortOptions options;
  std::optional<WritingRun> first(std::in_place, unit_, options);
  std::string second_error = "not run";
  std::thread second([&] { second_error = ErrorOf([&] { SortFormUnit(unit_); }); });
  // Time for the second run to read, were it not waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ErrorOf([&] { std::move(*first).Write(); }), "");
  first.reset();
  second.join();
  EXPECT_EQ(second_error, "");
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnitSorted) << "the second run read the unit as sorted";
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
}

// Runs on other units of the folder share the turn in one process: the
// second thread's run ends while the first holds its unit; another process
// waits for the folder until the first lets go.
TEST_F(SortFormUnitTest, ThreadsShareTheFoldersTurnForOtherUnitsAndProcessesWait) {
  const std::string second_unit = dir_.File("Unit2.pas"), third_unit = dir_.File("Unit3.pas");
  for (const std::string& unit : {unit_, second_unit, third_unit}) WriteBytes(unit, kTypicalUnit);
  SortOptions options;
  std::optional<WritingRun> first(std::in_place, unit_, options);
  std::atomic<bool> second_done{false};
  std::string second_error = "not run";
  std::thread second([&] {
    second_error = ErrorOf([&] { SortFormUnit(second_unit); });
    second_done = true;
  });
  for (int k = 0; k < 10000 && !second_done; ++k) ::usleep(1000);
  EXPECT_TRUE(second_done) << "the second run waited for the first";
  second.join();
  EXPECT_EQ(second_error, "");
  EXPECT_EQ(ReadBytes(second_unit), kTypicalUnitSorted);
  // Another process: its run on a third unit waits for the folder.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(20);
    ::_exit(ErrorOf([&] { SortFormUnit(third_unit); }).empty() ? 0 : 1);
  }
  ::usleep(300000);
  EXPECT_EQ(ReadBytes(third_unit), kTypicalUnit) << "the other process did not wait";
  EXPECT_EQ(ErrorOf([&] { std::move(*first).Write(); }), "");
  first.reset();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const std::string& unit : {unit_, second_unit, third_unit}) {
    EXPECT_EQ(ReadBytes(unit), kTypicalUnitSorted) << unit;
  }
}

}  // namespace
}  // namespace quorvel
