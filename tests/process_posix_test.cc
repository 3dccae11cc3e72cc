// What each process guards itself against: a signal while a file takes the
// unit's place (with the interruptions taken as the window takes them, and
// as quorvel-sort does), a signal while a unit deeper than PATH_MAX is
// written, standard streams closed at start, the table of descriptors grown
// before threads share it, and ICU that cannot be loaded.
#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "env/atomic_file.h"
#include "env/env.h"
#include "env/interrupt_cleanup_posix.h"
#include "env/process_start.h"
#include "env/writing_threads.h"
#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_env.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using testing::kTypicalUnit;
using testing::kTypicalUnitSorted;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// Gives a signal sent to this process time to arrive.
void Wait(int milliseconds) {
  for (int k = 0; k < milliseconds; ++k) ::usleep(1000);
}

// A hold whose check, made in the middle of the exchange (the unit as read
// then sits in the temporary file), sends `signal` to the process.
class SignallingHold : public FileHold {
 public:
  explicit SignallingHold(int signal_number) : signal_(signal_number) {}
  bool Intact() override {
    ::kill(::getpid(), signal_);
    Wait(300);
    return true;
  }
  void Release() override {}

 private:
  int signal_;
};

struct ReplaceCase {
  const char* name;
  bool window;  // the interruptions taken as the window's start takes them
  int signal;
  bool writing_threads = false;  // replaced on a thread of its own, as quorvel-sort's
                                 //   pool writes a walk's units (WritingThreads)
};

class InterruptedReplace : public ::testing::TestWithParam<ReplaceCase> {};

// Another thread besides the one that replaces, as the toolkit's or the
// pool's: the kernel may hand it a signal sent to the process. Where the
// pool replaces, the thread that waits for it may take the signal.
TEST_P(InterruptedReplace, FinishesTheExchangeThenEndsByTheSignal) {
  const ReplaceCase& c = GetParam();
  ScratchDir dir;
  const std::string unit = dir.File("Unit1.pas");
  WriteBytes(unit, kTypicalUnit);
  const testing::ChildResult child = testing::RunInChild({}, [&] {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (c.window && !TakeInterruptsOnOwnThread()) return std::string("no thread");
    {
      // quorvel-sort's own threads start with the interruptions blocked.
      std::optional<InterruptsBlocked> blocked;
      if (!c.window) blocked.emplace();
      std::thread([] {
        for (;;) ::pause();
      }).detach();
    }
    Env* env = Env::Default();
    std::unique_ptr<WritableFile> file;
    std::string temp;
    if (!env->NewTempFile(dir.path().string(), std::string(kTempFilePrefix), &file, &temp).ok() ||
        !file->Append(kTypicalUnitSorted).ok() || !file->Close().ok()) {
      return std::string("cannot write the temporary file");
    }
    const std::optional<FileInfo> read = env->Stat(unit, Links::kNoFollow);
    SignallingHold hold(c.signal);
    bool replaced = false;
    Status status;
    const auto replace = [&] { status = env->PutInPlace(temp, unit, &*read, &hold, &replaced); };
    if (c.writing_threads) {
      const WritingThreads writing;
      std::thread([&] {
        const InterruptsBlocked blocked;
        replace();
      }).join();
    } else {
      replace();
    }
    Wait(2000);  // for the thread that takes the signal
    return "not ended: " + (status.ok() ? std::string(replaced ? "replaced" : "not replaced")
                                        : status.reason()->text);
  });
  EXPECT_EQ(child.signal, c.signal) << child.report;
  EXPECT_EQ(ReadBytes(unit), kTypicalUnitSorted);
  EXPECT_THAT(dir.Names(), ElementsAre("Unit1.pas"));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedReplace,
                         ::testing::Values(ReplaceCase{"WindowTerm", true, SIGTERM},
                                           ReplaceCase{"WindowInt", true, SIGINT},
                                           ReplaceCase{"WindowSegvSent", true, SIGSEGV},
                                           ReplaceCase{"WindowBusSent", true, SIGBUS},
                                           ReplaceCase{"ToolTerm", false, SIGTERM},
                                           ReplaceCase{"ToolSegvSent", false, SIGSEGV},
                                           ReplaceCase{"ToolBusSent", false, SIGBUS},
                                           ReplaceCase{"PoolTerm", false, SIGTERM, true},
                                           ReplaceCase{"PoolInt", false, SIGINT, true},
                                           ReplaceCase{"PoolSegvSent", false, SIGSEGV, true}),
                         testing::CaseName());

// Many threads each hold temporary files when a signal comes, more in all
// than a handful: it removes every one, and none of those unregistered
// before, whoever registered them.
TEST(TempFileGuardTest, ASignalRemovesTheFilesEveryThreadHasRegistered) {
  constexpr int kThreads = 16;
  ScratchDir dir;
  const auto name = [&](int t, int k) {
    return dir.File(".t" + std::to_string(t) + "-" + std::to_string(k));
  };
  const testing::ChildResult child = testing::RunInChild({}, [&] {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const InterruptsBlocked blocked;  // as the pool's threads
        for (int k = 0; k < 6; ++k) {
          WriteBytes(name(t, k), "x");
          const Uninterruptible step;
          RegisterTempFile(name(t, k));
        }
        for (int k : {4, 1}) UnregisterTempFile(name(t, k));
        ready.fetch_add(1);
        for (;;) ::pause();
      });
    }
    while (ready.load() != kThreads) ::usleep(1000);
    ::kill(::getpid(), SIGTERM);
    Wait(2000);
    return std::string("not ended");
  });
  EXPECT_EQ(child.signal, SIGTERM) << child.report;
  std::vector<std::string> kept;
  for (int t = 0; t < kThreads; ++t) {
    for (int k : {1, 4}) kept.push_back(name(t, k).substr(dir.path().string().size() + 1));
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(dir.Names(), kept);
}

// Opens the folder `name` in the folder `dir` holds, or -1.
int OpenFolderAt(int dir, const std::string& name) {
  return ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The names in the folder `fd` holds, sorted, but . and ..
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  DIR* listing = ::fdopendir(::dup(fd));
  if (listing == nullptr) return {"(unlistable)"};
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// A unit whose path is longer than PATH_MAX, in a walk's Env that holds its
// folder: a signal while it is written removes the temporary files there.
TEST(LongPathTest, ASignalWhileAUnitDeeperThanPathMaxIsWrittenLeavesNoTemporaryFile) {
  ScratchDir dir;
  const std::string step(200, 'd');
  std::string below;
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (below.size() <= PATH_MAX) {
    ASSERT_EQ(::mkdirat(fd, step.c_str(), 0755), 0);
    const int next = OpenFolderAt(fd, step);
    ASSERT_GE(next, 0);
    ::close(fd);
    fd = next;
    below += step + "/";
  }
  below += "Unit1.pas";
  {
    const int unit_fd = ::openat(fd, "Unit1.pas", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(unit_fd, 0);
    ASSERT_EQ(::write(unit_fd, kTypicalUnit.data(), kTypicalUnit.size()),
              static_cast<ssize_t>(kTypicalUnit.size()));
    ::close(unit_fd);
  }
  const std::string root = dir.path().string();
  const std::string unit = root + "/" + below;
  const testing::ChildResult child = testing::RunInChild({}, [&] {
    ::signal(SIGTERM, SIG_DFL);
    std::unique_ptr<Env> walked;
    if (!NewWalkedUnitEnv(root, below, unit, &walked).ok() || !walked) {
      return std::string("cannot hold the unit's folder");
    }
    testing::FaultEnv env(walked.get());
    env.WhileWriting(2, [] {  // the unit's file, after the backup's
      ::kill(::getpid(), SIGTERM);
      Wait(2000);
    });
    SortOptions options;
    options.env = &env;
    return testing::Outcome([&] { SortFormUnit(unit, options); });
  });
  EXPECT_EQ(child.signal, SIGTERM) << child.report;
  const std::vector<std::string> names = NamesIn(fd);
  EXPECT_THAT(names,
              ::testing::AnyOf(ElementsAre("Unit1.BAK", "Unit1.pas"), ElementsAre("Unit1.pas")));
  const int unit_fd = ::openat(fd, "Unit1.pas", O_RDONLY | O_CLOEXEC);
  std::string text(kTypicalUnit.size() + 1, '\0');
  text.resize(static_cast<size_t>(::read(unit_fd, text.data(), text.size())));
  ::close(unit_fd);
  EXPECT_EQ(text, kTypicalUnit);
  ::close(fd);
  std::error_code ignored;
  std::filesystem::remove_all(dir.path() / step, ignored);
}

struct ClosedCase {
  const char* name;
  const char* redirections;  // for sh, before exec
};

class ClosedStreams : public ::testing::TestWithParam<ClosedCase> {};

// Run as another user, who may not keep the unit's security.* attribute
// and is warned of it while the unit's temporary file is open: the warning
// goes nowhere, and never into that file.
TEST_P(ClosedStreams, NothingMeantForThemIsWrittenIntoTheUnit) {
  if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: setting security.* needs root";
  ScratchDir dir;
  const std::string unit = dir.File("Unit1.pas");
  WriteBytes(unit, kTypicalUnit);
  if (::setxattr(unit.c_str(), "security.quorvel", "x", 1, 0) != 0) {
    GTEST_SKIP() << "SKIPPED LOUDLY: no security.* extended attributes on " << dir.path();
  }
  constexpr uid_t kUser = 65534;
  ASSERT_EQ(::chown(dir.path().c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chown(unit.c_str(), kUser, kUser), 0);
  const testing::ProgramResult result = testing::RunProgram(
      "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                           std::string("exec \"$0\" --backup \"$1\" ") + GetParam().redirections,
                           QUORVEL_SORT_PATH, unit});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadBytes(unit), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir.File("Unit1.BAK")), kTypicalUnit);
  EXPECT_THAT(dir.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
}

INSTANTIATE_TEST_SUITE_P(Redirections, ClosedStreams,
                         ::testing::Values(ClosedCase{"Error", "2>&-"},
                                           ClosedCase{"OutputAndError", ">&- 2>&-"},
                                           ClosedCase{"All", "<&- >&- 2>&-"}),
                         testing::CaseName());

// The size of this process's table of descriptors (Linux's FDSize).
int DescriptorTableSize() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("FDSize:")) return std::stoi(line.substr(7));
  }
  return -1;
}

// The number the next descriptor opened takes.
int NextDescriptor() {
  const int fd = ::dup(STDIN_FILENO);
  ::close(fd);
  return fd;
}

struct ReserveCase {
  const char* name;
  rlim_t open_files;  // the soft limit on open files
  int grown_to;       // the table's least size after ReserveDescriptors(1024)
};

class ReserveDescriptorsTest : public ::testing::TestWithParam<ReserveCase> {};

// In a child with a small table, as a fresh process has: the
// table grows to what is asked, or to the limit on open files, and no
// descriptor is left open.
TEST_P(ReserveDescriptorsTest, GrowsTheTableAndOpensNothing) {
  const ReserveCase& c = GetParam();
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < c.open_files) {
    GTEST_SKIP() << "SKIPPED LOUDLY: the hard limit on open files is " << limit.rlim_max;
  }
  testing::ChildResult child = testing::RunInChild({}, [&] {
    rlimit lowered = limit;
    lowered.rlim_cur = c.open_files;
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return std::string("setrlimit failed");
    // A fork copies only the table's part that holds open descriptors: with
    // those inherited at high numbers closed, its child's table is small.
    if (::close_range(64, ~0U, 0) != 0) return std::string("close_range failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int before = DescriptorTableSize();
      const int next = NextDescriptor();
      ReserveDescriptors(1024);
      ::_exit((before < c.grown_to ? 1 : 0) | (DescriptorTableSize() >= c.grown_to ? 2 : 0) |
              (NextDescriptor() == next ? 4 : 0));
    }
    int status = 0;
    if (pid == -1 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
      return std::string("no grandchild");
    }
    const int seen = WEXITSTATUS(status);
    std::ostringstream report;
    report << (seen & 1 ? "small" : "already grown") << ", " << (seen & 2 ? "grown" : "not grown")
           << ", " << (seen & 4 ? "nothing open" : "a descriptor left open");
    return report.str();
  });
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(child.report, "small, grown, nothing open");
}

INSTANTIATE_TEST_SUITE_P(Limits, ReserveDescriptorsTest,
                         ::testing::Values(ReserveCase{"Room", 4096, 1024},
                                           ReserveCase{"LimitBelow", 200, 200}),
                         testing::CaseName());

// A unit beyond ASCII and Latin-1 letters (L with stroke), which needs ICU
// to be sorted.
const std::string kAccentedUnit =
    "unit Unit1;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n"
    "    \xc5\x81"
    "abel2: TLabel;\r\n    Button1: TButton;\r\n  private\r\n  end;\r\n"
    "implementation\r\nend.\r\n";

// quorvel-sort on an accented unit where ICU cannot be loaded: a library on
// the search path that is no library, or a memory limit under which its
// data cannot be mapped. Either way one error line, exit status 2, and
// nothing written, never an abort.
TEST(IcuUnavailableTest, IsAnErrorAndWritesNothing) {
  ScratchDir dir;
  const std::string unit = dir.File("Unit1.pas");
  const std::filesystem::path broken =
      dir.path().parent_path() / (dir.path().filename().string() + "-lib");
  std::filesystem::create_directory(broken);
  const std::string library = (broken / ("libicuuc.so." QUORVEL_ICU_MAJOR)).string();
  WriteBytes(library, "");
  const std::string cannot_load = "quorvel-sort: Cannot load ICU to sort " + unit + ": ";
  struct Run {
    std::string script;
    std::string error;  // the exact line, or empty: Cannot load ICU or Out of memory
  };
  const std::vector<Run> runs = {
      {"LD_LIBRARY_PATH=\"$2\" exec \"$0\" \"$1\"", cannot_load + library + ": file too short.\n"},
      {"ulimit -v 20000 && exec \"$0\" \"$1\"", ""},
      {"ulimit -v 30000 && exec \"$0\" \"$1\"", ""},
      {"ulimit -v 40000 && exec \"$0\" \"$1\"", ""},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.script);
    WriteBytes(unit, kAccentedUnit);
    const testing::ProgramResult result = testing::RunProgram(
        "/bin/sh", {"-c", run.script, QUORVEL_SORT_PATH, unit, broken.string()});
    if (run.error.empty()) {
      EXPECT_THAT(result.err,
                  ::testing::AnyOf(::testing::StartsWith(cannot_load),
                                   "quorvel-sort: Out of memory while sorting " + unit + ".\n"));
      EXPECT_THAT(result.err, ::testing::EndsWith(".\n"));
    } else {
      EXPECT_EQ(result.err, run.error);
    }
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(unit), kAccentedUnit);
    EXPECT_THAT(dir.Names(), ElementsAre("Unit1.pas"));
  }
  std::filesystem::remove_all(broken);
}

}  // namespace
}  // namespace quorvel
