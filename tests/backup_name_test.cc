#include "sort/backup_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

struct NameCase {
  std::string name;
  std::string posix;    // its backup's name where '/' alone separates
  std::string windows;  // where '\', '/' and a drive's colon do
};

TEST(BackupNameTest, ReplacesTheLastThreeCharactersOfTheLastComponent) {
  const std::string long_name = std::string(251, 'n') + ".pas";  // 255 bytes
  const NameCase cases[] = {
      {"C:\\SRC\\UNIT1.PAS", "C:\\SRC\\UNIT1.BAK", "C:\\SRC\\UNIT1.BAK"},
      {"C:\\SRC\\README", "C:\\SRC\\REABAK", "C:\\SRC\\REABAK"},
      {"/src/Unit1.pas", "/src/Unit1.BAK", "/src/Unit1.BAK"},
      {"X.BAK", "X.BAK", "X.BAK"},
      {"abc", "BAK", "BAK"},
      {"ab", "abBAK", "abBAK"},
      {"", "BAK", "BAK"},
      {long_name, long_name.substr(0, 252) + "BAK", long_name.substr(0, 252) + "BAK"},
      // Only the last component loses characters, whatever the folder's length.
      {"sub/a", "sub/aBAK", "sub/aBAK"},
      {"sub/ab", "sub/abBAK", "sub/abBAK"},
      {"sub/abc.pas", "sub/abc.BAK", "sub/abc.BAK"},
      {"a/Unit1.pas", "a/Unit1.BAK", "a/Unit1.BAK"},
      {"/a", "/aBAK", "/aBAK"},
      {"ab/c", "ab/cBAK", "ab/cBAK"},
      {"C:\\a", "CBAK", "C:\\aBAK"},
      {"C:ab", "CBAK", "C:abBAK"},
      {"sub\\x/ab", "sub\\x/abBAK", "sub\\x/abBAK"},
      // Code points, not bytes, when the component is valid UTF-8.
      {"\u0424\u043e\u0440\u043c\u0430.\u043f\u0430\u0441", "\u0424\u043e\u0440\u043c\u0430.BAK",
       "\u0424\u043e\u0440\u043c\u0430.BAK"},
      {"d\u00e9j\u00e0/\u00e9t\u00e9", "d\u00e9j\u00e0/BAK", "d\u00e9j\u00e0/BAK"},
      {"sub/\u00e9t", "sub/\u00e9tBAK", "sub/\u00e9tBAK"},
      {"\U0001F600\U0001F601\U0001F602\U0001F603", "\U0001F600BAK", "\U0001F600BAK"},
      // Bytes, when it is not: here a lone continuation byte and a cut sequence.
      {"Unit\x80.pas", "Unit\x80.BAK", "Unit\x80.BAK"},
      {"Form.\xd0", "ForBAK", "ForBAK"},
      {"\u00e9t\u00e9/x.\xd0\xbf\xd0", "\u00e9t\u00e9/x.BAK", "\u00e9t\u00e9/x.BAK"},
      {"\xff",
       "\xff"
       "BAK",
       "\xff"
       "BAK"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(BackupName(c.name, PathStyle::kPosix), c.posix) << c.name;
    EXPECT_EQ(BackupName(c.name, PathStyle::kWindows), c.windows) << c.name;
  }
}

}  // namespace
}  // namespace quorvel
