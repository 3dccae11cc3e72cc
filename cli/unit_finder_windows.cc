// The directory walk on Windows: FindFirstFileExW over UTF-16 names, in the
// long form, Windows' own texts for its errors, and the shell's wildcards
// (PathMatchSpecW) for the excludes.
#include <windows.h>
// After windows.h, which it needs:
#include <shlwapi.h>

#include <algorithm>

#include "cli/unit_finder.h"
#include "sort/utf16.h"

namespace quorvel {
namespace {

// Directories that tools fill with copies of units, not units of their own.
constexpr const wchar_t* kCopyDirectories[] = {L"__history", L"__recovery", L"backup"};

bool IsCopyDirectory(const std::wstring& name) {
  return std::any_of(std::begin(kCopyDirectories), std::end(kCopyDirectories),
                     [&](const wchar_t* copies) { return _wcsicmp(name.c_str(), copies) == 0; });
}

// `directory` in the long form, so that any depth can be walked.
std::wstring LongForm(const std::wstring& directory) {
  if (directory.starts_with(L"\\\\?\\")) return directory;
  DWORD length = GetFullPathNameW(directory.c_str(), 0, nullptr, nullptr);
  if (length == 0) return directory;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(directory.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return directory;
  full.resize(length);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Windows' text for the GetLastError() code `error`, without the full stop.
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(error) : Utf8(message);
}

std::wstring Join(const std::wstring& directory, const std::wstring& name) {
  const bool separated =
      !directory.empty() && (directory.back() == L'\\' || directory.back() == L'/');
  return separated ? directory + name : directory + L"\\" + name;
}

// Appends the units below `directory`, which is `below` from the directory
// walked, to *units.
void Walk(const std::wstring& directory, const std::wstring& below, const ExcludeTest& exclude,
          const DirectoryError& on_error, std::vector<WalkedUnit>* units) {
  // The entries worth a look, each with whether it is a directory; read
  // whole before going deeper, so that one search is open at a time.
  std::vector<std::pair<std::wstring, bool>> entries;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((LongForm(directory) + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    on_error(Utf8(directory), ErrorText(GetLastError()));
    return;
  }
  do {
    const std::wstring name = found.cFileName;
    const DWORD attributes = found.dwFileAttributes;
    // Hidden entries, and links and junctions of any kind, are left out.
    if (name[0] == L'.' || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const bool is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (is_directory ? !IsCopyDirectory(name) : HasUnitExtension(Utf8(name))) {
      entries.emplace_back(name, is_directory);
    }
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    on_error(Utf8(directory), ErrorText(error));
    return;
  }
  // In the byte order of the names' UTF-8, as elsewhere.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return Utf8(a.first) < Utf8(b.first); });
  for (const auto& [name, is_directory] : entries) {
    const std::wstring path = Join(directory, name);
    const std::wstring entry_below = below.empty() ? name : below + L"\\" + name;
    if (exclude(Utf8(entry_below), Utf8(path))) continue;
    if (is_directory) {
      Walk(path, entry_below, exclude, on_error, units);
    } else {
      units->push_back({Utf8(path), Utf8(entry_below)});
    }
  }
}

}  // namespace

bool GlobMatches(const std::string& glob, const std::string& text) {
  std::wstring wide_glob = Utf16(glob), wide_text = Utf16(text);
  std::replace(wide_glob.begin(), wide_glob.end(), L'/', L'\\');
  std::replace(wide_text.begin(), wide_text.end(), L'/', L'\\');
  return PathMatchSpecW(wide_text.c_str(), wide_glob.c_str());
}

std::vector<WalkedUnit> FindUnits(const std::string& directory, const ExcludeTest& exclude,
                                  const DirectoryError& on_error) {
  std::vector<WalkedUnit> units;
  Walk(Utf16(directory), L"", exclude, on_error, &units);
  return units;
}

}  // namespace quorvel
