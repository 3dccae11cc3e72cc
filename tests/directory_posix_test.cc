// The POSIX Env's directory listing on real files: entries' kinds as the
// listing gives them, subdirectories opened through the directory held and
// never through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "env/env.h"
#include "tests/support/directories.h"
#include "tests/support/scratch_dir.h"

namespace quorvel {
namespace {

using testing::DirectoryTest;
using testing::Listed;
using testing::ScratchDir;
using testing::WriteBytes;

// The text of a failed Status, or "ok".
std::string Outcome(const Status& status) { return status.ok() ? "ok" : status.reason()->text; }

// The expected names stand in byte order, not in order of creation: the dot before capitals,
// capitals before small letters. A link is listed as a link whatever it points to, so the broken
// one gets the same kind as the two that resolve.
TEST_F(DirectoryTest, ListsEachEntryWithItsKind) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.File("tree/sub"));
  WriteBytes(dir_.File("tree/U.pas"), "");
  WriteBytes(dir_.File("tree/.hidden"), "");
  fs::create_symlink("U.pas", dir_.File("tree/file-link"));
  fs::create_directory_symlink("sub", dir_.File("tree/directory-link"));
  fs::create_symlink("nowhere", dir_.File("tree/dangling"));
  // A FIFO is neither file, directory nor link, so it yields the remaining kind.
  ASSERT_EQ(::mkfifo(dir_.File("tree/fifo").c_str(), 0644), 0);
  std::unique_ptr<Directory> tree = Open("tree");
  const std::vector<std::string> expected = {".hidden file",        "U.pas file", "dangling link",
                                             "directory-link link", "fifo other", "file-link link",
                                             "sub directory"};
  EXPECT_EQ(Listed(*tree), expected);
  // A POSIX directory stream read to its end gives nothing more until it is rewound or reopened,
  // so a position kept from the first listing would leave this one empty.
  EXPECT_EQ(Listed(*tree), expected);  // listed anew
}

TEST_F(DirectoryTest, OpensItsSubdirectoriesWhereverItWasMoved) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.File("tree/sub"));
  WriteBytes(dir_.File("tree/sub/S.pas"), "");
  std::unique_ptr<Directory> tree = Open("tree");
  fs::rename(dir_.File("tree"), dir_.File("moved"));
  // An empty decoy takes the old path. Opening by the remembered path would find this sub and list
  // nothing; opening relative to the directory held finds the moved one with S.pas.
  fs::create_directories(dir_.File("tree/sub"));
  std::unique_ptr<Directory> sub;
  ASSERT_EQ(Outcome(tree->OpenDirectory("sub", &sub)), "ok");
  EXPECT_EQ(Listed(*sub), std::vector<std::string>{"S.pas file"});
}

TEST_F(DirectoryTest, NeverOpensASubdirectoryThroughALink) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.File("tree/sub"));
  fs::create_directories(dir_.File("elsewhere"));
  WriteBytes(dir_.File("elsewhere/E.pas"), "");
  std::unique_ptr<Directory> tree = Open("tree");
  ASSERT_EQ(Listed(*tree), std::vector<std::string>{"sub directory"});
  // Swapped for a link after the listing, as another user may do.
  fs::remove(dir_.File("tree/sub"));
  fs::create_directory_symlink(dir_.File("elsewhere"), dir_.File("tree/sub"));
  std::unique_ptr<Directory> sub;
  // The listing above still called sub a directory, so the refusal has to come from the opening
  // itself. Its text differs from the one for a plain file below, which tells the two cases apart.
  EXPECT_EQ(Outcome(tree->OpenDirectory("sub", &sub)), "Is a symbolic link");
  WriteBytes(dir_.File("tree/file"), "");
  EXPECT_EQ(Outcome(tree->OpenDirectory("file", &sub)), "Not a directory");
  EXPECT_EQ(Outcome(tree->OpenDirectory("gone", &sub)), "No such file or directory");
}

// A link is refused as an entry of a directory held, but followed when it is the name handed to
// the Env.
TEST_F(DirectoryTest, TheDirectoryNamedIsFollowedThroughLinks) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_.File("real"));
  WriteBytes(dir_.File("real/U.pas"), "");
  fs::create_directory_symlink("real", dir_.File("linked"));
  EXPECT_EQ(Listed(*Open("linked")), std::vector<std::string>{"U.pas file"});
  EXPECT_TRUE(Env::Default()->IsDirectory(dir_.File("linked")));
  EXPECT_TRUE(Env::Default()->IsDirectory(dir_.File("real")));
  EXPECT_FALSE(Env::Default()->IsDirectory(dir_.File("real/U.pas")));
  // A missing name gives false just as a plain file does; the statuses of OpenDirectory below
  // distinguish them.
  EXPECT_FALSE(Env::Default()->IsDirectory(dir_.File("gone")));
  std::unique_ptr<Directory> directory;
  EXPECT_EQ(Outcome(Env::Default()->OpenDirectory(dir_.File("real/U.pas"), &directory)),
            "Not a directory");
  EXPECT_EQ(Outcome(Env::Default()->OpenDirectory(dir_.File("gone"), &directory)),
            "No such file or directory");
}

}  // namespace
}  // namespace quorvel
