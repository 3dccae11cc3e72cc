#include "sort/backup_name.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(BackupNameTest, ReplacesTheLastThreeBytesWithBak) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\SRC\\UNIT1.PAS", "C:\\SRC\\UNIT1.BAK"},
      {"/src/Unit1.pas", "/src/Unit1.BAK"},
      {"C:\\SRC\\README", "C:\\SRC\\REABAK"},
      {"X.BAK", "X.BAK"},
      {"abc", "BAK"},
      {"ab", "abBAK"},
      {"", "BAK"},
  };
  for (const auto& [name, backup] : cases) EXPECT_EQ(BackupName(name), backup) << name;
}

}  // namespace
}  // namespace quorvel
