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
#include "tests/support/child_process.h"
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

}  // namespace
}  // namespace quorvel
