// Runs cut short from outside: SIGINT, SIGTERM, SIGHUP and others while
// quorvel-sort writes a large unit or a tree's units, and a file-size limit
// smaller than the unit. Neither may leave a temporary file, a torn unit or a torn backup.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "env/atomic_file.h"
#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using testing::ScratchDir;

const std::string kEnd = "end.\r\n";

// A unit with the typical block, then `size` bytes of comment lines.
struct LargeUnit {
  explicit LargeUnit(size_t size) {
    const std::string line = "  // a comment line that makes the unit large, 64 bytes long\r\n";
    body.reserve(size + kEnd.size());
    while (body.size() < size) body += line;
    body += kEnd;
  }
  // The head of the unit as read, and of the unit sorted.
  std::string_view Head(bool sorted) const {
    const std::string& unit = sorted ? testing::kTypicalUnitSorted : testing::kTypicalUnit;
    return std::string_view(unit).substr(0, unit.size() - kEnd.size());
  }
  void WriteTo(const std::string& name) const {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << Head(false) << body;
    ASSERT_TRUE(out.good());
  }
  // True when `name` holds the whole unit, as read or sorted. Compared piece
  // by piece, so that no second copy is held.
  bool IsWholeIn(const std::string& name, bool sorted) const {
    const std::string_view head = Head(sorted);
    const size_t size = head.size() + body.size();
    std::ifstream in(name, std::ios::binary);
    std::string piece(1 << 20, '\0');
    size_t at = 0;
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
      const size_t n = static_cast<size_t>(in.gcount());
      if (at + n > size) return false;
      for (size_t i = 0; i < n; ++i, ++at) {
        const char expected = at < head.size() ? head[at] : body[at - head.size()];
        if (piece[i] != expected) return false;
      }
    }
    return at == size;
  }
  std::string body;
};

// The names of the temporary files in `dir`.
std::vector<std::string> TempFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kTempFilePrefix)) names.push_back(name);
  }
  return names;
}

// Starts quorvel-sort with `args`, with the interruptions at their defaults,
// as from an interactive shell, its output written to the file `out` and
// its errors discarded.
pid_t StartQuorvelSort(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
  pid_t pid = ::fork();
  if (pid == 0) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) {
      ::signal(signal_number, SIG_DFL);
    }
    rlimit no_core{0, 0};  // SIGQUIT would dump one
    ::setrlimit(RLIMIT_CORE, &no_core);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = ::open("/dev/null", O_RDWR);
    int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(output, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>("quorvel-sort")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(QUORVEL_SORT_PATH, argv.data());
    ::_exit(127);
  }
  return pid;
}

// True once the process `pid` has ended, without waiting for it.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

struct SignalCase {
  const char* name;
  int signal;
  int write;  // 1: sent while the backup is written, 2: while the unit is too
};

class Interrupted : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Interrupted, LeavesTheUnitAndTheBackupWholeAndNothingElse) {
  static const LargeUnit large(200 << 20);
  const SignalCase& c = GetParam();
  ScratchDir dir;
  const std::string unit = dir.File("Unit1.pas"), backup = dir.File("Unit1.BAK");
  large.WriteTo(unit);
  testing::WriteBytes(backup, "an earlier backup\r\n");

  pid_t pid = StartQuorvelSort({"--like-window", unit});
  ASSERT_GT(pid, 0);
  // Wait for the temporary file of the chosen write, then signal.
  std::string first;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    std::vector<std::string> temps = TempFiles(dir.path());
    if (!temps.empty()) {
      if (first.empty()) first = temps[0];
      // The unit's comes while the backup's may still be there.
      if (c.write == 1 || std::any_of(temps.begin(), temps.end(),
                                      [&](const std::string& t) { return t != first; })) {
        break;
      }
    }
    if (HasEnded(pid) || std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      FAIL() << "the run ended before the write could be interrupted";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(::kill(pid, c.signal), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
      << "status " << status << ": not ended by the signal";

  EXPECT_THAT(dir.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
  // The unit whole, as read or sorted; the backup whole, old or new. The
  // backup goes into place while the unit is written, so it may still be the
  // old one then, but never once the unit is sorted.
  const bool sorted = c.write == 2 && large.IsWholeIn(unit, true);
  EXPECT_TRUE(sorted || large.IsWholeIn(unit, false));
  const bool old_backup = testing::ReadBytes(backup) == "an earlier backup\r\n";
  EXPECT_TRUE(old_backup ? !sorted : large.IsWholeIn(backup, false));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(SignalCase{"IntDuringBackup", SIGINT, 1},
                                           SignalCase{"TermDuringBackup", SIGTERM, 1},
                                           SignalCase{"HupDuringBackup", SIGHUP, 1},
                                           SignalCase{"IntDuringUnit", SIGINT, 2},
                                           SignalCase{"TermDuringUnit", SIGTERM, 2},
                                           SignalCase{"HupDuringUnit", SIGHUP, 2},
                                           SignalCase{"QuitDuringUnit", SIGQUIT, 2},
                                           SignalCase{"AlrmDuringBackup", SIGALRM, 1}),
                         testing::CaseName());

struct TreeCase {
  const char* name;
  int signal;
  bool backup;
};

class InterruptedTree : public ::testing::TestWithParam<TreeCase> {};

// A tree's units are written several at once, and named once written: a
// signal while they are written ends the run once every unit written is
// named, each whole, with its backup, and no temporary file left.
TEST_P(InterruptedTree, NamesEveryUnitItWroteAndLeavesNothingElse) {
  const TreeCase& c = GetParam();
  constexpr int kFolders = 2000;  // several batches of the walk's units
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "tree");
  std::vector<std::string> units;
  for (int k = 0; k < kFolders; ++k) {
    const std::string folder = "tree/d" + std::to_string(10000 + k);
    std::filesystem::create_directory(dir.path() / folder);
    units.push_back(folder + "/Unit1.pas");
    testing::WriteBytes(dir.File(units.back()), testing::kTypicalUnit);
  }
  std::vector<std::string> args{"--no-summary", dir.File("tree")};
  if (c.backup) args.insert(args.begin(), "--backup");
  const pid_t pid = StartQuorvelSort(args, dir.File("out.txt"));
  ASSERT_GT(pid, 0);
  // Signal once a unit of the first batch is written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool written = false; !written;) {
    for (int k = 0; k < 256 && !written; ++k) {
      written = testing::ReadBytes(dir.File(units[k])) == testing::kTypicalUnitSorted;
    }
    if (!written && (HasEnded(pid) || std::chrono::steady_clock::now() > deadline)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      FAIL() << "no unit written before the run ended";
    }
  }
  ASSERT_EQ(::kill(pid, c.signal), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
      << "status " << status << ": not ended by the signal";

  std::string named;
  int sorted = 0;
  for (const std::string& unit : units) {
    const std::string bytes = testing::ReadBytes(dir.File(unit));
    const bool is_sorted = bytes == testing::kTypicalUnitSorted;
    ASSERT_TRUE(is_sorted || bytes == testing::kTypicalUnit) << unit << " is torn";
    const std::filesystem::path folder = (dir.path() / unit).parent_path();
    std::vector<std::string> want{"Unit1.pas"};
    if (is_sorted) {
      named += dir.File(unit) + ": sorted\n";
      ++sorted;
      if (c.backup) want.insert(want.begin(), "Unit1.BAK");
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, want) << folder;
    if (is_sorted && c.backup) {
      EXPECT_EQ(testing::ReadBytes(dir.File(unit).substr(0, dir.File(unit).size() - 4) + ".BAK"),
                testing::kTypicalUnit);
    }
  }
  EXPECT_GT(sorted, 0);
  EXPECT_LT(sorted, kFolders) << "the run ended before the signal";
  EXPECT_EQ(testing::ReadBytes(dir.File("out.txt")), named);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedTree,
                         ::testing::Values(TreeCase{"Term", SIGTERM, false},
                                           TreeCase{"IntWithBackups", SIGINT, true}),
                         testing::CaseName());

TEST(FileSizeLimitTest, AWriteBeyondTheLimitIsReportedAndLeavesNothing) {
  const LargeUnit large(1 << 20);
  ScratchDir dir;
  const std::string unit = dir.File("Unit1.pas"), backup = dir.File("Unit1.BAK");
  large.WriteTo(unit);
  testing::WriteBytes(backup, "an earlier backup\r\n");
  testing::ChildResult child = testing::RunInChild(testing::WithFileSizeLimit(256 << 10), [&] {
    return testing::Outcome([&] { SortFormUnit(unit); });
  });
  EXPECT_EQ(child.signal, 0) << "ended by a signal";
  EXPECT_EQ(child.report, "Stream write error: File too large");
  EXPECT_THAT(dir.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
  EXPECT_TRUE(large.IsWholeIn(unit, false));
  EXPECT_EQ(testing::ReadBytes(backup), "an earlier backup\r\n");
}

// A unit larger than the memory the process may have: one documented
// message, exit status 2, and nothing written.
TEST(MemoryLimitTest, OutOfMemoryIsReportedAndWritesNothing) {
  const LargeUnit large(128 << 20);
  ScratchDir dir;
  const std::string unit = dir.File("Unit1.pas");
  large.WriteTo(unit);
  const testing::ProgramResult result = testing::RunProgram(
      "/bin/sh", {"-c", "ulimit -v 100000 && exec \"$0\" \"$1\"", QUORVEL_SORT_PATH, unit});
  EXPECT_EQ(result.err, "quorvel-sort: Out of memory while sorting " + unit + ".\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_THAT(dir.Names(), ElementsAre("Unit1.pas"));
  EXPECT_TRUE(large.IsWholeIn(unit, false));
}

// A large block out of order, checked and diffed under memory limits at
// which the run's memory gives out in different places (reading, sorting,
// composing the diff): each either succeeds or says the one documented
// message, never another.
TEST(MemoryLimitTest, OutOfMemoryAnywhereInACheckOrDiffIsTheDocumentedMessage) {
  ScratchDir dir;
  const std::string unit = dir.File("Unit1.pas");
  {
    std::ofstream out(unit, std::ios::binary);
    out << "unit Unit1;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n";
    for (int k = 1000000; k > 0; --k) out << "    Button" << k << ": TButton;\r\n";
    out << "  private\r\n  end;\r\nimplementation\r\nend.\r\n";
    ASSERT_TRUE(out.good());
  }
  const std::string out_of_memory = "quorvel-sort: Out of memory while sorting " + unit + ".\n";
  for (const char* mode : {"--check", "--diff"}) {
    for (const char* limit : {"150000", "200000", "300000", "400000", "500000"}) {
      SCOPED_TRACE(std::string(mode) + " under ulimit -v " + limit);
      const testing::ProgramResult result = testing::RunProgram(
          "/bin/sh", {"-c", "ulimit -v \"$0\" && exec \"$1\" \"$2\" \"$3\" >/dev/null", limit,
                      QUORVEL_SORT_PATH, mode, unit});
      if (result.err.empty()) {
        EXPECT_EQ(result.exit_status, std::string(mode) == "--check" ? 1 : 0);
      } else {
        EXPECT_EQ(result.err, out_of_memory);
        EXPECT_EQ(result.exit_status, 2);
      }
    }
  }
}

// A process that may start no thread (RLIMIT_NPROC, for a user other than
// root) still sorts, on its one thread: a large block, whose work would go
// to several, and the backup, which would be written on one of its own.
TEST(ThreadLimitTest, ARunWithNoThreadToBeHadStillSortsAndBacksUp) {
  std::string block;
  for (int k = 40000; k > 0; --k) block += "    Edit" + std::to_string(k) + ": TEdit;\r\n";
  const std::string text = "  TForm1 = class(TForm)\r\n" + block + "  private\r\nend.\r\n";
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string unit = dir.File("Unit1.pas"), backup = dir.File("Unit1.BAK");
  const std::string sorted_unit = dir.File("Sorted.pas");
  testing::WriteBytes(sorted_unit, text);
  ASSERT_TRUE(SortFormUnit(sorted_unit));  // the same, with threads
  testing::WriteBytes(unit, text);
  testing::ChildSetup setup;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(unit.c_str(), 65534, 65534), 0);
    setup.user = 65534;
  }
  testing::ChildResult child = testing::RunInChild(setup, [&] {
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) return std::string("setrlimit failed");
    try {
      std::thread([] {}).join();
      return std::string("a thread could still be started");
    } catch (const std::system_error&) {
      // as meant
    }
    return testing::Outcome([&] { SortFormUnit(unit); });
  });
  EXPECT_EQ(child.report, "no error");
  EXPECT_EQ(testing::ReadBytes(unit), testing::ReadBytes(sorted_unit));
  EXPECT_EQ(testing::ReadBytes(backup), text);
  EXPECT_THAT(dir.Names(), ElementsAre("Sorted.BAK", "Sorted.pas", "Unit1.BAK", "Unit1.pas"));
}

}  // namespace
}  // namespace quorvel
