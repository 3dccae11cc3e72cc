#pragma once

// What a Directory lists, as text a test can compare.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sort/env.h"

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

}  // namespace quorvel::testing
