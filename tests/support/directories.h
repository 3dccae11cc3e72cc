#pragma once

// What tests of directory listings share: a scratch folder to open
// directories in, and what a Directory lists, as text to compare.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "env/env.h"
#include "tests/support/scratch_dir.h"

namespace quorvel::testing {

// The entries of `directory`, sorted, each as "NAME KIND"; a failed listing
// fails the test.
inline std::vector<std::string> Listed(Directory& directory) {
  std::vector<DirectoryEntry> entries;
  const Status status = directory.List(&entries);
  EXPECT_TRUE(status.ok()) << status.reason()->text;
  std::vector<std::string> listed;
  for (const DirectoryEntry& entry : entries) {
    static constexpr const char* kKinds[] = {"file", "directory", "link", "other"};
    listed.push_back(entry.name + " " + kKinds[static_cast<int>(entry.kind)]);
  }
  std::sort(listed.begin(), listed.end());
  return listed;
}

// A test with a scratch folder, whose directories it opens through the
// system's Env.
class DirectoryTest : public ::testing::Test {
 protected:
  // The directory `name` of the scratch folder, opened; a failure fails the
  // test and gives null.
  std::unique_ptr<Directory> Open(const std::string& name) {
    std::unique_ptr<Directory> directory;
    const Status status = Env::Default()->OpenDirectory(dir_.File(name), &directory);
    EXPECT_TRUE(status.ok()) << status.reason()->text;
    return directory;
  }
  ScratchDir dir_;
};

}  // namespace quorvel::testing
