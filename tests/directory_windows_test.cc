// The Windows Env's directory listing on real files: entries' kinds and
// UTF-8 names as the search gives them. (Wine lists no reparse point that a
// test could make; check-walk-error.sh holds the words of a failed listing.)
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "env/env.h"
#include "env/utf8_path.h"
#include "tests/support/directories.h"
#include "tests/support/scratch_dir.h"

namespace quorvel {
namespace {

using testing::DirectoryTest;
using testing::Listed;
using testing::ScratchDir;
using testing::WriteBytes;

TEST_F(DirectoryTest, ListsFilesAndDirectoriesByTheirUtf8Names) {
  std::filesystem::create_directories(PathFromUtf8(dir_.File("tree/sub")));
  WriteBytes(dir_.File("tree/U.pas"), "");
  WriteBytes(dir_.File("tree/\xc3\x9c ber.pas"), "");
  std::unique_ptr<Directory> tree = Open("tree");
  EXPECT_EQ(Listed(*tree),
            (std::vector<std::string>{"U.pas file", "sub directory", "\xc3\x9c ber.pas file"}));
  std::unique_ptr<Directory> sub;
  ASSERT_TRUE(tree->OpenDirectory("sub", &sub).ok());
  EXPECT_EQ(Listed(*sub), std::vector<std::string>{});
  EXPECT_TRUE(Env::Default()->IsDirectory(dir_.File("tree/sub")));
  EXPECT_FALSE(Env::Default()->IsDirectory(dir_.File("tree/U.pas")));
  EXPECT_FALSE(Env::Default()->IsDirectory(dir_.File("tree/gone")));
}

}  // namespace
}  // namespace quorvel
