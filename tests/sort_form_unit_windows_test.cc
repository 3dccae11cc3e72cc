// The sort run against real files, in what only Windows has: the read-only
// attribute, names that differ only in case, UTF-16 names, long paths and
// attributes that ReplaceFileW keeps.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "env/env.h"
#include "env/error.h"
#include "env/utf8_path.h"
#include "sort/sort_form_unit.h"
#include "tests/support/fault_env.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sort_form_unit_fixture.h"
#include "tests/support/units.h"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using testing::ErrorOf;
using testing::kTypicalUnit;
using testing::kTypicalUnitSorted;
using testing::ReadBytes;
using testing::SortFormUnitTest;
using testing::WriteBytes;

std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

DWORD AttributesOf(const std::string& name) { return GetFileAttributesW(Wide(name).c_str()); }

void AddAttributes(const std::string& name, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(Wide(name).c_str(), AttributesOf(name) | attributes));
}

// True under Wine, which stands in for Windows in `make test`.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The system's error code that the Error `run` throws carries, or 0.
template <typename Run>
int ErrorCodeOf(Run run) {
  try {
    run();
  } catch (const Error& e) {
    return e.reason() ? e.reason()->code : 0;
  }
  return 0;
}

// The bytes of `name` through the Env, which takes any length of path.
std::string ReadThroughEnv(const std::string& name) {
  std::string contents;
  FileInfo info;
  EXPECT_TRUE(Env::Default()->ReadFile(name, &contents, &info).ok()) << name;
  return contents;
}

// From the read until the replace, the unit is held open without write or
// delete sharing: another program's save, in place or by a replace, fails
// visibly instead of being overwritten.
TEST_F(SortFormUnitTest, AnotherProgramsSaveFailsWhileTheRunHoldsTheUnit) {
  WriteBytes(unit_, kTypicalUnit);
  const std::string other = dir_.File("Saved.pas");
  WriteBytes(other, "the editor's save\r\n");
  DWORD write_error = 0, replace_error = 0;
  testing::FaultEnv env(Env::Default());
  env.BeforeReplace([&] {
    HANDLE h = CreateFileW(Wide(unit_).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    write_error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    replace_error = MoveFileExW(Wide(other).c_str(), Wide(unit_).c_str(), MOVEFILE_REPLACE_EXISTING)
                        ? 0
                        : GetLastError();
  });
  SortOptions options;
  options.env = &env;
  EXPECT_TRUE(SortFormUnit(unit_, options));
  EXPECT_EQ(write_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_NE(replace_error, 0u);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(other), "the editor's save\r\n");
  EXPECT_THAT(dir_.Names(), ElementsAre("Saved.pas", "Unit1.BAK", "Unit1.pas"));
}

TEST_F(SortFormUnitTest, RefusesAReadOnlyUnitAndWritesNothing) {
  WriteBytes(unit_, kTypicalUnit);
  AddAttributes(unit_, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }), "Cannot create file " + unit_);
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnit);
  EXPECT_TRUE(AttributesOf(unit_) & FILE_ATTRIBUTE_READONLY);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.pas"));
  SetFileAttributesW(Wide(unit_).c_str(), FILE_ATTRIBUTE_NORMAL);  // so that it can be removed
}

TEST_F(SortFormUnitTest, KnowsABackupNameThatDiffersOnlyInCaseIsTheUnit) {
  // Form.bak's backup name is Form.BAK: another name, but the same file.
  const std::string unit = dir_.File("Form.bak");
  WriteBytes(unit, kTypicalUnit);
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit); }), "Cannot back up " + unit + " onto itself");
  EXPECT_EQ(ReadBytes(unit), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Form.bak"));
}

TEST_F(SortFormUnitTest, KeepsTheUnitsAttributes) {
  if (UnderWine()) {
    GTEST_SKIP() << "Wine's ReplaceFileW does not keep the replaced file's attributes";
  }
  WriteBytes(unit_, kTypicalUnit);
  AddAttributes(unit_, FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(SortFormUnit(unit_));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_TRUE(AttributesOf(unit_) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
}

TEST_F(SortFormUnitTest, SortsAUnitWithANameInAnyScript) {
  // UTF-8 in the core, UTF-16 on disk: the names are not the ANSI code page's.
  const std::string unit = dir_.File("\u0424\u043e\u0440\u043c\u0430 \u8868.pas");
  WriteBytes(unit, kTypicalUnit);
  EXPECT_TRUE(SortFormUnit(unit));
  EXPECT_EQ(ReadBytes(unit), kTypicalUnitSorted);
  EXPECT_THAT(dir_.Names(), ElementsAre("\u0424\u043e\u0440\u043c\u0430 \u8868.BAK",
                                        "\u0424\u043e\u0440\u043c\u0430 \u8868.pas"));
}

TEST_F(SortFormUnitTest, SortsAUnitWhosePathIsLongerThanMaxPath) {
  std::wstring folder = L"\\\\?\\" + dir_.path().wstring();
  std::string utf8_folder = dir_.File("");
  for (int i = 0; i < 6; ++i) {
    const std::string part(60, static_cast<char>('a' + i));
    folder += L"\\" + std::wstring(part.begin(), part.end());
    utf8_folder += part + "\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  }
  const std::string unit = utf8_folder + "Unit1.pas";
  ASSERT_GT(unit.size(), static_cast<size_t>(MAX_PATH));
  HANDLE file = CreateFileW((folder + L"\\Unit1.pas").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, kTypicalUnit.data(), static_cast<DWORD>(kTypicalUnit.size()), &written, nullptr);
  CloseHandle(file);

  EXPECT_TRUE(SortFormUnit(unit));
  EXPECT_EQ(ReadThroughEnv(unit), kTypicalUnitSorted);
  EXPECT_EQ(ReadThroughEnv(utf8_folder + "Unit1.BAK"), kTypicalUnit);
}

TEST_F(SortFormUnitTest, TakesANameWithTrailingDotsAndBlanksAsWindowsDoes) {
  WriteBytes(unit_, kTypicalUnit);
  EXPECT_TRUE(SortFormUnit(unit_ + ". ."));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(backup_), kTypicalUnit);
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.BAK", "Unit1.pas"));
  const std::string missing = dir_.File("missing.pas");
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(missing + "."); }), "Cannot open file " + missing);
}

TEST_F(SortFormUnitTest, KeepsTheSpellingOfTheNamesOnDisk) {
  WriteBytes(unit_, kTypicalUnit);
  WriteBytes(dir_.File("Unit1.bak"), "an old backup");
  EXPECT_TRUE(SortFormUnit(dir_.File("UNIT1.PAS")));
  EXPECT_THAT(dir_.Names(), ElementsAre("Unit1.bak", "Unit1.pas"));
  EXPECT_EQ(ReadBytes(unit_), kTypicalUnitSorted);
  EXPECT_EQ(ReadBytes(dir_.File("Unit1.bak")), kTypicalUnit);
}

TEST_F(SortFormUnitTest, CannotOpenWhatIsNoDiskFile) {
  // The reasons read as on Linux; the codes are the system's.
  std::string reason;
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(unit_); }, &reason), "Cannot open file " + unit_);
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_EQ(ErrorCodeOf([&] { SortFormUnit(unit_); }), ERROR_FILE_NOT_FOUND);
  const std::string folder = dir_.path().string();
  EXPECT_EQ(ErrorOf([&] { SortFormUnit(folder); }, &reason), "Cannot open file " + folder);
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_EQ(ErrorOf([&] { SortFormUnit("NUL"); }, &reason), "Cannot open file NUL");
  EXPECT_EQ(reason, "Not a regular file");
  EXPECT_THAT(dir_.Names(), ElementsAre());
}

}  // namespace
}  // namespace quorvel
