/*
 * Runs two tables of paths through FolderOf and ResolvedName, each path under both POSIX and
 * Windows rules. The style is an argument, so both sets of rules are checked whatever system runs
 * the tests. A failed check prints its path and the loop goes on to the next row.
 */
#include "env/path_components.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

struct FolderCase {
  std::string path;
  std::string posix;    // its folder where '/' alone separates
  std::string windows;  // where '\', '/' and a drive's colon do
};

TEST(PathComponentsTest, FolderOfKeepsRootsAndDrives) {
  // A root keeps its separator: C:\UNIT1.PAS gives C:\, while C:\SRC\UNIT1.PAS gives C:\SRC.
  const FolderCase cases[] = {
      {"Unit1.pas", ".", "."},
      {"src/Unit1.pas", "src", "src"},
      {"/Unit1.pas", "/", "/"},
      {"/src/sub/Unit1.pas", "/src/sub", "/src/sub"},
      {"C:\\SRC\\UNIT1.PAS", ".", "C:\\SRC"},
      {"C:\\UNIT1.PAS", ".", "C:\\"},
      {"C:UNIT1.PAS", ".", "C:"},
      {"\\\\server\\share\\U.PAS", ".", "\\\\server\\share"},
      {"a\\b/c", "a\\b", "a\\b"},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(FolderOf(c.path, PathStyle::kPosix), c.posix) << c.path;
    EXPECT_EQ(FolderOf(c.path, PathStyle::kWindows), c.windows) << c.path;
  }
}

struct ResolvedCase {
  std::string path;
  std::string windows;  // the name Windows opens; POSIX systems open `path` itself
};

TEST(PathComponentsTest, ResolvedNameDropsTheDotsAndBlanksWindowsIgnores) {
  // Only the end of the last name is trimmed: "dir." within a path stays, and so do ".." and a
  // path that begins with \\?\.
  const ResolvedCase cases[] = {
      {"u.pas", "u.pas"},
      {"u.pas.", "u.pas"},
      {"C:\\src\\u.pas. .", "C:\\src\\u.pas"},
      {"u.pas   ", "u.pas"},
      {"dir.\\u.pas", "dir.\\u.pas"},
      {"C:u.pas.", "C:u.pas"},
      {"src/..", "src/.."},
      {"src\\", "src\\"},
      {"\\\\?\\C:\\src\\u.pas.", "\\\\?\\C:\\src\\u.pas."},
  };
  for (const ResolvedCase& c : cases) {
    EXPECT_EQ(ResolvedName(c.path, PathStyle::kWindows), c.windows) << c.path;
    EXPECT_EQ(ResolvedName(c.path, PathStyle::kPosix), c.path) << c.path;
  }
}

}  // namespace
}  // namespace quorvel
