// A unit's ACL and extended attributes, kept on both files a run writes;
// what a user may not set is left out with a warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using testing::kTypicalUnit;
using testing::kTypicalUnitSorted;
using testing::ReadBytes;
using testing::WriteBytes;

// Each test sorts a scratch unit to which SetUp gave an ACL and a user attribute, then compares
// the unit and its backup with what was read before the run. The first test expects everything
// kept without a warning. The second needs root to set a security.* attribute, then sorts in a
// child process as this user and expects only that attribute to be lost.
constexpr uid_t kUser = 65534;

// What `command` prints, or "failed" when it fails.
std::string Output(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return "failed";
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : "failed";
}

// The ACL of `name` as getfacl gives it, numeric and without the header.
std::string AclOf(const std::string& name) { return Output("getfacl -cnp '" + name + "'"); }

std::string AttributeOf(const std::string& name, const char* attribute) {
  char value[256];
  const ssize_t n = ::getxattr(name.c_str(), attribute, value, sizeof value);
  // Any failure reads as "none", be it a missing attribute or a value longer than the buffer's 256
  // bytes.
  return n < 0 ? "none" : std::string(value, static_cast<size_t>(n));
}

class AttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    WriteBytes(unit_, kTypicalUnit);
    // Comes before setfacl, because on a file with an ACL mask chmod's group bits change the mask
    // and not the group's own entry.
    ASSERT_EQ(::chmod(unit_.c_str(), 0640), 0);
    // Another user may write, and the mask lets it; the group may only read.
    if (Output("setfacl -m u:65533:rw- '" + unit_ + "'") == "failed") {
      GTEST_SKIP() << "no ACLs on " << dir_.path();
    }
    if (::setxattr(unit_.c_str(), "user.origin", "ide", 3, 0) != 0) {
      GTEST_SKIP() << "no user.* extended attributes on " << dir_.path();
    }
    acl_ = AclOf(unit_);
    // Without these checks a unit that never got its ACL would still equal its backup, and the
    // tests would prove nothing.
    ASSERT_THAT(acl_, ::testing::HasSubstr("user:65533:rw-"));
    ASSERT_THAT(acl_, ::testing::HasSubstr("mask::rw-"));
  }

  testing::ScratchDir dir_;
  std::string unit_ = dir_.File("Unit1.pas");
  std::string backup_ = dir_.File("Unit1.BAK");
  std::string acl_;
};

TEST_F(AttributesTest, BothFilesKeepTheUnitsAclAndExtendedAttributes) {
  std::vector<std::string> warnings;
  SortOptions options;
  options.warn = [&](const std::string& warning) { warnings.push_back(warning); };
  EXPECT_TRUE(SortFormUnit(unit_, options));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  for (const std::string& name : {unit_, backup_}) {
    EXPECT_EQ(AclOf(name), acl_) << name;
    EXPECT_EQ(AttributeOf(name, "user.origin"), "ide") << name;
  }
  EXPECT_THAT(warnings, ElementsAre());
}

TEST_F(AttributesTest, AUserKeepsWhatItMaySetAndIsWarnedOfTheRest) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting security.* needs root";
  if (::setxattr(unit_.c_str(), "security.quorvel", "x", 1, 0) != 0) {
    GTEST_SKIP() << "no security.* extended attributes here";
  }
  // The sort creates and renames files in this folder, and mode 0755 lets only the owner do that.
  ASSERT_EQ(::chown(dir_.path().c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chown(unit_.c_str(), kUser, kUser), 0);
  acl_ = AclOf(unit_);
  testing::ChildResult child = testing::RunInChild(testing::AsUser(kUser), [&] {
    std::string report;
    SortOptions options;
    options.warn = [&](const std::string& warning) { report += warning + "\n"; };
    // The + takes `report` by reference and reads it after Outcome has returned, so the warnings
    // added during the sort are included.
    return report + testing::Outcome([&] { SortFormUnit(unit_, options); });
  });
  // The backup goes in place before the unit, so its warning comes first.
  EXPECT_EQ(child.report, "Cannot keep the extended attribute security.quorvel of " + backup_ +
                              "\n" + "Cannot keep the extended attribute security.quorvel of " +
                              unit_ + "\n" + "no error");
  for (const std::string& name : {unit_, backup_}) {
    EXPECT_EQ(AclOf(name), acl_) << name;
    EXPECT_EQ(AttributeOf(name, "user.origin"), "ide") << name;
    EXPECT_EQ(AttributeOf(name, "security.quorvel"), "none") << name;
  }
}

// An ACL that cannot be kept (the copy fails, as when the unit cannot be
// opened again) must not leave a file that grants more than the unit did:
// the folder's default ACL then applies, and the mode alone would give the
// group what the mask gave the named user.
struct AclNotKeptCase {
  const char* name;
  const char* folder_default;  // setfacl -d -m for the folder, or null
  const char* unit_entry;      // setfacl -m for the unit, over the fixture's
  int failing_file;            // whose copy fails: 1 the backup, 2 the unit, 0 none
  const char* refused;         // "unit", "backup", or null: both written
};

class AclNotKept : public AttributesTest, public ::testing::WithParamInterface<AclNotKeptCase> {};

TEST_P(AclNotKept, NeverWidensAccess) {
  const AclNotKeptCase& c = GetParam();
  if (c.folder_default && Output(std::string("setfacl -d -m ") + c.folder_default + " '" +
                                 dir_.path().string() + "'") == "failed") {
    GTEST_SKIP() << "no default ACLs on " << dir_.path();
  }
  ASSERT_NE(Output(std::string("setfacl -m ") + c.unit_entry + " '" + unit_ + "'"), "failed");
  acl_ = AclOf(unit_);
  testing::FaultEnv env(Env::Default());
  env.FailAt(testing::Step::kKeepAttributes, c.failing_file);
  std::string report;
  SortOptions options;
  options.env = &env;
  options.warn = [&](const std::string& warning) { report += warning + "\n"; };
  report += testing::Outcome([&] { SortFormUnit(unit_, options); });
  const std::string failing = c.failing_file == 1 ? backup_ : unit_;
  const std::string warning =
      c.failing_file
          ? "Cannot keep the access control list and extended attributes of " + failing + "\n"
          : "";
  const std::string refused = c.refused == nullptr               ? ""
                              : std::string(c.refused) == "unit" ? unit_
                                                                 : backup_;
  if (refused.empty()) {
    EXPECT_EQ(report, warning + "no error");
    EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  } else {
    EXPECT_EQ(report, warning + "Cannot write " + refused +
                          " without granting more access than the unit did");
    EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
    EXPECT_EQ(AclOf(unit_), acl_);
  }
  std::vector<std::string> names = {"Unit1.pas"};
  if (refused != backup_) names.insert(names.begin(), "Unit1.BAK");
  EXPECT_EQ(dir_.Names(), names);
  if (c.failing_file == 0) {
    for (const std::string& name : {unit_, backup_}) EXPECT_EQ(AclOf(name), acl_) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AclNotKept,
    ::testing::Values(
        // The default ACL names a user the unit's did not.
        AclNotKeptCase{"FolderDefaultOnTheUnit", "u:65532:rw-", "u:65533:rw-", 2, "unit"},
        AclNotKeptCase{"FolderDefaultOnTheBackup", "u:65532:rw-", "u:65533:rw-", 1, "backup"},
        // Mode 0660 from the mask: the group, which could only read, would write.
        AclNotKeptCase{"GroupGainsTheMask", nullptr, "u:65533:rw-", 2, "unit"},
        // Only the named user loses access: written, with the warning.
        AclNotKeptCase{"OnlyNarrowed", nullptr, "u:65533:r--", 2, nullptr},
        // Kept: the default ACL gives way to the unit's.
        AclNotKeptCase{"FolderDefaultButKept", "u:65532:rw-", "u:65533:rw-", 0, nullptr}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
