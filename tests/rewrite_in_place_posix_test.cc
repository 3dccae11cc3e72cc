// The in-place rewrite of another user's unit in a sticky folder, on a small
// tmpfs of its own and on a loop-mounted btrfs: a full disk and each fatal
// signal leave the unit whole, or the text as read whole beside it. Needs
// root (the mounts, two users).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "env/atomic_file.h"
#include "env/interrupt_cleanup_posix.h"
#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr uid_t kUser = 65534;       // who sorts
constexpr uid_t kOtherUser = 65533;  // whose unit it is
constexpr off_t kPage = 4096;        // tmpfs counts its size in pages

// The typical unit with `lines` comment lines before its end, CR LF ended.
std::string UnitWithComments(const std::string& unit, size_t lines) {
  std::string comments;
  for (size_t k = 0; k < lines; ++k) comments += "  // a comment line\r\n";
  return unit.substr(0, unit.size() - 6) + comments + "end.\r\n";
}

off_t Pages(size_t bytes) { return (static_cast<off_t>(bytes) + kPage - 1) / kPage; }

// A tmpfs of `size` mounted in a scratch folder, sticky and world-writable
// as /tmp is, holding Unit1.pas of another user, mode 0666.
class InPlaceTest : public ::testing::Test {
 protected:
  void Mount(const char* size) {
    if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: mounting a tmpfs needs root";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    std::filesystem::create_directory(mount_);
    const std::string options = std::string("size=") + size + ",mode=1777";
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      GTEST_SKIP() << "SKIPPED LOUDLY: cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  void WriteUnit(const std::string& text) {
    WriteBytes(unit_, text);
    ASSERT_EQ(::chown(unit_.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(unit_.c_str(), 0666), 0);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mount_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::ScratchDir dir_;
  std::string mount_ = dir_.File("tmpfs");
  std::string unit_ = dir_.File("tmpfs/Unit1.pas");
  bool mounted_ = false;
};

// Fills the file system of `folder` but for `pages` pages, with a file
// named "filler".
void FillAllBut(const std::string& folder, off_t pages) {
  const std::string filler = folder + "/filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(kPage, 'f');
  off_t size = 0;
  for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
  ASSERT_EQ(errno, ENOSPC);
  ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, size - pages * kPage)), 0);
  ::close(fd);
}

// How much room is left once the sorted unit waits beside the unit, and what
// the run then does. The copy of the unit as read takes its room first, and
// the unit is cut to nothing before the sorted text is written, so that room
// for the larger of the two is enough.
struct FullDiskCase {
  const char* name;
  bool room_for_the_copy;
  bool room_for_the_sorted_unit;
};

class FullDisk : public InPlaceTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, LeavesTheUnitWholeAndSaysTheDiskIsFull) {
  Mount("2m");
  if (IsSkipped()) return;
  // Read with LF, written with CR LF: the sorted unit takes more pages.
  const std::string read =
      testing::WithLineEnds(UnitWithComments(testing::kTypicalUnit, 6000), "\n");
  const std::string sorted = UnitWithComments(testing::kTypicalUnitSorted, 6000);
  ASSERT_GT(Pages(sorted.size()), Pages(read.size()));
  WriteUnit(read);
  const FullDiskCase& c = GetParam();
  const off_t room = !c.room_for_the_copy         ? 0
                     : c.room_for_the_sorted_unit ? Pages(sorted.size())
                                                  : Pages(read.size());
  testing::ChildResult child = testing::RunInChild(testing::AsUser(kUser), [&] {
    testing::FaultEnv env(Env::Default());
    env.BeforeReplace([&] { FillAllBut(mount_, room); });
    SortOptions options;
    options.env = &env;
    options.backup = false;
    return testing::Outcome([&] { SortFormUnit(unit_, options); });
  });
  if (c.room_for_the_sorted_unit) {
    EXPECT_EQ(child.report, "no error");
    EXPECT_EQ(ReadBytes(unit_), sorted);
  } else {
    EXPECT_EQ(child.report, "Stream write error: No space left on device");
    EXPECT_EQ(ReadBytes(unit_), read);
  }
  EXPECT_THAT(Names(), ElementsAre("Unit1.pas", "filler"));
}

INSTANTIATE_TEST_SUITE_P(Room, FullDisk,
                         ::testing::Values(FullDiskCase{"None", false, false},
                                           FullDiskCase{"ForTheCopyOnly", true, false},
                                           FullDiskCase{"ForTheSortedUnit", true, true}),
                         testing::CaseName());

// The same on btrfs, whose every write over a block takes a new one (copy on
// write): with the unit written over in its blocks, a full disk stopped the
// write half-way, a head of sorted lines over a tail of the lines as read.
// Of the room left, the sorted file beside the unit takes a part first.
class BtrfsFullDisk : public InPlaceTest, public ::testing::WithParamInterface<int> {};

TEST_P(BtrfsFullDisk, LeavesTheUnitWholeAsReadOrSorted) {
  if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED LOUDLY: mounting a loop device needs root";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const std::string image = dir_.File("btrfs.img");
  ASSERT_EQ(::truncate((WriteBytes(image, ""), image.c_str()), 256 << 20), 0);
  std::filesystem::create_directory(mount_);
  if (std::system(("mkfs.btrfs -q '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "SKIPPED LOUDLY: no mkfs.btrfs (btrfs-progs)";
  }
  if (std::system(("mount -o loop '" + image + "' '" + mount_ + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "SKIPPED LOUDLY: cannot mount a btrfs image on a loop device";
  }
  mounted_ = true;
  ASSERT_EQ(::chmod(mount_.c_str(), 01777), 0);
  // About 10 MB of declarations in no order, so that a torn unit shows.
  std::string block;
  for (unsigned k = 0; k < 400'000; ++k) {
    block += "    Edit" + std::to_string((k * 7919u) % 400'000u + 1'000'000u) + ": TEdit;\r\n";
  }
  std::vector<std::string> lines;
  for (size_t at = 0; at < block.size(); at = block.find('\n', at) + 1) {
    lines.push_back(block.substr(at, block.find('\n', at) + 1 - at));
  }
  std::sort(lines.begin(), lines.end());
  const std::string head =
      "unit Unit1;\r\n\r\ninterface\r\n\r\ntype\r\n  TForm1 = class(TForm)\r\n";
  const std::string tail = "  end;\r\n\r\nimplementation\r\n\r\nend.\r\n";
  const std::string read = head + block + tail;
  std::string sorted = head;
  for (const std::string& line : lines) sorted += line;
  sorted += tail;
  WriteUnit(read);
  const off_t room = static_cast<off_t>(read.size()) * GetParam() / 10 / kPage;
  testing::ChildResult child = testing::RunInChild(testing::AsUser(kUser), [&] {
    testing::FaultEnv env(Env::Default());
    env.BeforeReplace([&] {
      FillAllBut(mount_, room);
      ::sync();
    });
    SortOptions options;
    options.env = &env;
    options.backup = false;
    return testing::Outcome([&] { SortFormUnit(unit_, options); });
  });
  const std::string now = ReadBytes(unit_);
  if (child.report == "no error") {
    EXPECT_TRUE(now == sorted) << "the unit is torn, though sorted";
  } else {
    EXPECT_EQ(child.report, "Stream write error: No space left on device");
    EXPECT_TRUE(now == read) << "the unit is torn at " << now.size() << " bytes";
  }
  EXPECT_THAT(Names(), ElementsAre("Unit1.pas", "filler"));
}

// Room for as much as the unit (no room for the copy: refused), twice as much
// (the copy fits, and the unit's blocks are free again only once it is cut to
// nothing: sorted), and four times as much, as btrfs counts its room in
// chunks.
INSTANTIATE_TEST_SUITE_P(Room, BtrfsFullDisk, ::testing::Values(10, 20, 40),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Tenths" + std::to_string(param.param);
                         });

// A signal sent while the unit is rewritten in place.
struct SignalCase {
  const char* name;
  int signal;
  bool blocked;         // held until the unit is whole; else it may end the run at once
  bool window = false;  // the interruptions taken as the window's start takes them
};

class SignalInPlace : public InPlaceTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalInPlace, LeavesTheUnitWholeOrTheTextAsReadBesideIt) {
  Mount("256m");
  if (IsSkipped()) return;
  const SignalCase& c = GetParam();
  // Large, so that the rewrite takes a while: about 20 MB.
  const std::string read = UnitWithComments(testing::kTypicalUnit, 1'000'000);
  const std::string sorted = UnitWithComments(testing::kTypicalUnitSorted, 1'000'000);
  WriteUnit(read);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, mount_.c_str(), IN_CREATE), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(99);
    if (c.window) {
      if (!TakeInterruptsOnOwnThread()) ::_exit(98);
      // A thread of the toolkit's, to which the kernel may hand the signal.
      std::thread([] {
        for (;;) ::pause();
      }).detach();
    }
    SortOptions options;
    options.backup = false;
    const bool ok = testing::Outcome([&] { SortFormUnit(unit_, options); }) == "no error";
    // The window goes on once the unit is whole; the signal's thread ends it.
    if (c.window) ::sleep(5);
    ::_exit(ok ? 0 : 1);
  }
  // The second temporary file is the copy of the unit as read: the rewrite
  // has begun.
  int made = 0;
  alignas(inotify_event) char events[4096];
  while (made < 2) {
    pollfd ready{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60'000), 1) << "the rewrite never began";
    const ssize_t n = ::read(watch, events, sizeof events);
    ASSERT_GT(n, 0);
    for (char* at = events; at < events + n;) {
      const auto* event = reinterpret_cast<inotify_event*>(at);
      if (event->len > 0 && std::string(event->name).starts_with(kTempFilePrefix)) ++made;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ASSERT_EQ(::kill(pid, c.signal), 0);
  ::close(watch);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
  const std::string now = ReadBytes(unit_);
  if (c.blocked) {
    EXPECT_TRUE(now == sorted) << "the unit is torn at " << now.size() << " bytes";
    EXPECT_THAT(Names(), ElementsAre("Unit1.pas"));
    return;
  }
  // Ended at once: the unit is whole, or a copy beside it holds it as read.
  if (now == read || now == sorted) return;
  bool kept = false;
  for (const std::string& name : Names()) {
    kept = kept || (name.starts_with(kTempFilePrefix) && ReadBytes(mount_ + "/" + name) == read);
  }
  EXPECT_TRUE(kept) << "the unit is torn at " << now.size() << " bytes, and no copy holds it";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalInPlace,
    ::testing::Values(SignalCase{"Int", SIGINT, true}, SignalCase{"Term", SIGTERM, true},
                      SignalCase{"Hup", SIGHUP, true}, SignalCase{"Quit", SIGQUIT, true},
                      SignalCase{"Pipe", SIGPIPE, true}, SignalCase{"Alrm", SIGALRM, true},
                      SignalCase{"Usr1", SIGUSR1, true}, SignalCase{"Xcpu", SIGXCPU, true},
                      SignalCase{"Kill", SIGKILL, false}, SignalCase{"SentSegv", SIGSEGV, true},
                      SignalCase{"SentBus", SIGBUS, true},
                      SignalCase{"WindowTerm", SIGTERM, true, true},
                      SignalCase{"WindowInt", SIGINT, true, true},
                      SignalCase{"WindowSentSegv", SIGSEGV, true, true}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
