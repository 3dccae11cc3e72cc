// Who owns what a run writes, and what a run may write: setuid units sorted
// by root, read-only units, and links planted by another user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "sort/sort_form_unit.h"
#include "sort/sort_run.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using testing::kTypicalUnit;
using testing::kTypicalUnitSorted;
using testing::Outcome;
using testing::ReadBytes;
using testing::RunInChild;
using testing::WriteBytes;

// Two users with no other part in the system: the one who sorts, and another.
constexpr uid_t kUser = 65534;
constexpr uid_t kOtherUser = 65533;

struct stat StatOf(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
  return st;
}

bool IsRoot() { return ::geteuid() == 0; }

class OwnershipTest : public ::testing::Test {
 protected:
  // Other users must be able to reach the scratch folder.
  void SetUp() override { ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0); }

  // Gives `name` to `user` and its group of the same id.
  static void GiveTo(const std::string& name, uid_t user) {
    ASSERT_EQ(::lchown(name.c_str(), user, user), 0) << name;
  }

  // Writes unit_ with `mode` for its owner: under root, kUser, who may also
  // write in its folder; otherwise the user running the test.
  void WriteOwnersUnit(unsigned mode) {
    WriteBytes(unit_, kTypicalUnit);
    if (IsRoot()) {
      GiveTo(dir_.path().string(), kUser);
      GiveTo(unit_, kUser);  // before the mode: a change of owner drops setuid
    }
    ASSERT_EQ(::chmod(unit_.c_str(), mode), 0);
  }

  // Sorts unit_ as its owner and returns the outcome.
  std::string SortAsOwner() {
    if (!IsRoot()) return Outcome([&] { SortFormUnit(unit_); });
    testing::ChildResult child =
        RunInChild(testing::AsUser(kUser), [&] { return Outcome([&] { SortFormUnit(unit_); }); });
    EXPECT_EQ(child.exit_status, 0);
    return child.report;
  }

  testing::ScratchDir dir_;
  std::string unit_ = dir_.File("Unit1.pas");
  std::string backup_ = dir_.File("Unit1.BAK");
};

TEST_F(OwnershipTest, RootGivesBothFilesTheUnitsOwnerGroupAndMode) {
  if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  WriteBytes(unit_, kTypicalUnit);
  GiveTo(unit_, kUser);
  ASSERT_EQ(::chmod(unit_.c_str(), 04755), 0);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  for (const std::string& name : {unit_, backup_}) {
    struct stat st = StatOf(name);
    EXPECT_EQ(st.st_uid, kUser) << name;
    EXPECT_EQ(st.st_gid, kUser) << name;
    EXPECT_EQ(st.st_mode & 07777, 04755u) << name;
  }
}

TEST_F(OwnershipTest, WhereTheOwnerCannotBeKeptSetuidAndSetgidAreDropped) {
  WriteBytes(unit_, kTypicalUnit);
  ASSERT_EQ(::chmod(unit_.c_str(), 06755), 0);
  testing::FaultEnv env(Env::Default());
  env.FailAt(testing::Step::kSetOwner, 2);  // the unit's, not the backup's
  SortOptions options;
  options.env = &env;
  EXPECT_TRUE(SortFormUnit(unit_, options));
  EXPECT_TRUE(env.Failed());
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(StatOf(unit_).st_mode & 07777, 0755u);
  EXPECT_EQ(StatOf(backup_).st_mode & 07777, 06755u);
}

TEST_F(OwnershipTest, AUsersOwnSetuidUnitKeepsItsMode) {
  WriteOwnersUnit(06755);
  EXPECT_EQ(SortAsOwner(), "no error");
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(StatOf(unit_).st_mode & 07777, 06755u);
  EXPECT_EQ(StatOf(backup_).st_mode & 07777, 06755u);
}

TEST_F(OwnershipTest, AReadOnlyUnitIsRefusedByItsOwnerAndWritesNothing) {
  WriteOwnersUnit(0400);
  EXPECT_EQ(SortAsOwner(), "Cannot create file " + unit_);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));
}

TEST_F(OwnershipTest, RootCountsAUnitWithoutWriteBitsAsReadOnly) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, whom permission bits do not stop";
  WriteBytes(unit_, kTypicalUnit);
  ASSERT_EQ(::chmod(unit_.c_str(), 0400), 0);
  EXPECT_EQ(Outcome([&] { SortFormUnit(unit_); }), "Cannot create file " + unit_);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));

  // One write bit, even another's, and root may write it.
  ASSERT_EQ(::chmod(unit_.c_str(), 0420), 0);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
}

// A team's unit, 0660 and of the team's group, sorted by a member of the team
// who does not own it: both files keep the group, in a folder the member may
// write and in a sticky one of root's (where the unit is rewritten in place,
// as another user's file there cannot be replaced).
class TeamUnitTest : public OwnershipTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TeamUnitTest, KeepsTheTeamsGroupOnBothFiles) {
  if (!IsRoot()) GTEST_SKIP() << "acting as two users needs root";
  constexpr gid_t kTeam = 2000;
  const unsigned folder_mode = GetParam();
  ASSERT_EQ(::chmod(dir_.path().c_str(), folder_mode), 0);
  WriteBytes(unit_, kTypicalUnit);
  ASSERT_EQ(::chown(unit_.c_str(), kOtherUser, kTeam), 0);
  ASSERT_EQ(::chmod(unit_.c_str(), 0660), 0);
  testing::ChildSetup member = testing::AsUser(kUser);
  member.groups = {kTeam};
  testing::ChildResult child =
      RunInChild(member, [&] { return Outcome([&] { SortFormUnit(unit_); }); });
  EXPECT_EQ(child.report, "no error");
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  // In the sticky folder the unit is the same file, still its owner's.
  const uid_t unit_owner = folder_mode & 01000 ? kOtherUser : kUser;
  EXPECT_EQ(StatOf(unit_).st_uid, unit_owner);
  EXPECT_EQ(StatOf(backup_).st_uid, kUser);
  for (const std::string& name : {unit_, backup_}) {
    EXPECT_EQ(StatOf(name).st_gid, kTeam) << name;
    EXPECT_EQ(StatOf(name).st_mode & 07777, 0660u) << name;
  }
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
}

INSTANTIATE_TEST_SUITE_P(Folders, TeamUnitTest, ::testing::Values(0777u, 01777u),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                           return param.param & 01000 ? std::string("Sticky") : "Writable";
                         });

// A sticky, world-writable folder where another user planted a link at the
// backup's name, pointing at a file of the user who sorts.
class PlantedLinkTest : public OwnershipTest {
 protected:
  void SetUp() override {
    OwnershipTest::SetUp();
    if (!IsRoot()) GTEST_SKIP() << "acting as two users needs root";
    std::filesystem::create_directory(home_);
    GiveTo(home_, kUser);
    WriteBytes(target_, "the user's own settings\n");
    GiveTo(target_, kUser);
    std::filesystem::create_directory(shared_);
    ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
    WriteBytes(unit_in_shared_, kTypicalUnit);
    GiveTo(unit_in_shared_, kUser);
    std::filesystem::create_symlink(target_, backup_in_shared_);
    GiveTo(backup_in_shared_, kOtherUser);
  }

  std::string SortAsUser() {
    testing::ChildResult child = RunInChild(
        testing::AsUser(kUser), [&] { return Outcome([&] { SortFormUnit(unit_in_shared_); }); });
    EXPECT_EQ(child.exit_status, 0);
    return child.report;
  }

  std::string home_ = dir_.File("home");
  std::string target_ = dir_.File("home/.bashrc");
  std::string shared_ = dir_.File("shared");
  std::string unit_in_shared_ = dir_.File("shared/Unit1.pas");
  std::string backup_in_shared_ = dir_.File("shared/Unit1.BAK");
};

TEST_F(PlantedLinkTest, InTheUsersOwnFolderTheLinkIsReplacedAndItsTargetUntouched) {
  GiveTo(shared_, kUser);
  EXPECT_EQ(SortAsUser(), "no error");
  struct stat st = StatOf(backup_in_shared_);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(ReadBytes(backup_in_shared_), kTypicalUnit);
  EXPECT_EQ(ReadBytes(unit_in_shared_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(target_), "the user's own settings\n");
  EXPECT_EQ(StatOf(target_).st_uid, kUser);
}

TEST_F(PlantedLinkTest, InAFolderOfRootsTheLinkStaysAndNothingIsWrittenThroughIt) {
  // The sticky bit forbids replacing another user's link here.
  EXPECT_EQ(SortAsUser(), "Stream write error: Operation not permitted");
  EXPECT_TRUE(S_ISLNK(StatOf(backup_in_shared_).st_mode));
  EXPECT_EQ(ReadBytes(unit_in_shared_), kTypicalUnit);
  EXPECT_EQ(ReadBytes(target_), "the user's own settings\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(shared_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("Unit1.BAK", "Unit1.pas"));
}

// A unit a walk found, swapped for a link to another file after the walk
// listed it, as another user may do in a tree of theirs.
class SwappedUnitTest : public OwnershipTest {
 protected:
  void SetUp() override {
    OwnershipTest::SetUp();
    std::filesystem::create_directories(dir_.File("tree/sub"));
    WriteBytes(walked_, kTypicalUnit);
    WriteBytes(secret_, kTypicalUnit);
  }
  // The Env of walked_, as the walk of "tree" opens it.
  std::unique_ptr<Env> WalkedEnv() {
    std::unique_ptr<Env> env;
    Status status = NewWalkedUnitEnv(dir_.File("tree"), "sub/U.pas", walked_, &env);
    EXPECT_TRUE(status.ok()) << status.reason()->text;
    return env;
  }
  // Puts a link to secret_ at `name`, where a unit or a folder was.
  void SwapForLink(const std::string& name, const std::string& to) {
    std::filesystem::rename(name, name + ".old");
    std::filesystem::create_symlink(to, name);
  }
  SortOptions OptionsIn(Env* env) {
    SortOptions options;
    options.env = env;
    options.backup = false;
    return options;
  }
  std::string walked_ = dir_.File("tree/sub/U.pas");
  std::string secret_ = dir_.File("secret.pas");
};

TEST_F(SwappedUnitTest, ALinkAtTheUnitsNameIsNeverFollowed) {
  std::unique_ptr<Env> env = WalkedEnv();
  SwapForLink(walked_, secret_);
  EXPECT_EQ(Outcome([&] { WritingRun run(walked_, OptionsIn(env.get())); }),
            "Cannot open file " + walked_ + ": Is a symbolic link");

  // Swapped between the read and the replace: refused, the link stays, and
  // what it points to is untouched.
  std::filesystem::remove(walked_);
  std::filesystem::rename(walked_ + ".old", walked_);
  WritingRun run(walked_, OptionsIn(env.get()));
  SwapForLink(walked_, secret_);
  EXPECT_EQ(Outcome([&] { std::move(run).Write(); }),
            "File " + walked_ + " changed while it was being sorted");
  EXPECT_TRUE(S_ISLNK(StatOf(walked_).st_mode));
  EXPECT_EQ(ReadBytes(secret_), kTypicalUnit);
}

TEST_F(SwappedUnitTest, AFolderSwappedForALinkIsRefusedOrNotFollowed) {
  // Swapped before the unit's folder is opened: refused.
  std::filesystem::create_directories(dir_.File("elsewhere"));
  WriteBytes(dir_.File("elsewhere/U.pas"), kTypicalUnit);
  SwapForLink(dir_.File("tree/sub"), dir_.File("elsewhere"));
  std::unique_ptr<Env> env;
  Status status = NewWalkedUnitEnv(dir_.File("tree"), "sub/U.pas", walked_, &env);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.reason()->text, "Is a symbolic link");

  // Swapped once it is open: the run goes on in the folder it opened.
  std::filesystem::remove(dir_.File("tree/sub"));
  std::filesystem::rename(dir_.File("tree/sub.old"), dir_.File("tree/sub"));
  env = WalkedEnv();
  SwapForLink(dir_.File("tree/sub"), dir_.File("elsewhere"));
  WritingRun run(walked_, OptionsIn(env.get()));
  std::move(run).Write();
  EXPECT_EQ(ReadBytes(dir_.File("tree/sub.old/U.pas")), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir_.File("elsewhere/U.pas")), kTypicalUnit);
}

// In an append-only folder nothing made could go again: refused before
// anything is made, with and without a backup, rather than leave a
// temporary file (or say "sorted" having rewritten the unit in place).
TEST_F(OwnershipTest, AnAppendOnlyFolderIsRefusedAndNothingIsLeft) {
  if (!IsRoot()) GTEST_SKIP() << "SKIPPED LOUDLY: chattr +a needs root";
  WriteBytes(unit_, kTypicalUnit);
  const std::string folder = dir_.path().string();
  if (std::system(("chattr +a '" + folder + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "SKIPPED LOUDLY: no append-only folders on " << folder;
  }
  for (bool backup : {true, false}) {
    SortOptions options;
    options.backup = backup;
    EXPECT_EQ(Outcome([&] { SortFormUnit(unit_, options); }),
              "Cannot create file " + (backup ? backup_ : unit_) + ": Its folder is append-only");
  }
  EXPECT_EQ(std::system(("chattr -a '" + folder + "'").c_str()), 0);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));
}

}  // namespace
}  // namespace quorvel
