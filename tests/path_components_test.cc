#include "sort/path_components.h"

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

}  // namespace
}  // namespace quorvel
