// The Env of Windows. Names are UTF-8 in the core and UTF-16 at the API,
// always in the long form (\\?\C:\...), so that paths of any length work.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include "env/env.h"
#include "env/error.h"
#include "env/interrupt_cleanup_windows.h"
#include "env/read_buffer.h"
#include "env/utf16.h"

namespace quorvel {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The texts that the C library on Linux gives for the errors a file access
// meets most, so that messages read the same on both systems.
const char* PosixText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Permission denied";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_INVALID_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:
    case ERROR_INVALID_PARAMETER:
      return "Invalid argument";
    case ERROR_NOT_SAME_DEVICE:
      return "Invalid cross-device link";
    case ERROR_DIRECTORY:
      return "Not a directory";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Cannot allocate memory";
    default:
      return nullptr;
  }
}

// Windows' own text for the GetLastError() code `error`, without the full
// stop: "Windows error N" where it has none.
std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring_view message(text != nullptr ? text : L"", n);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.remove_suffix(1);
  }
  std::string utf8 = Utf8(message);
  if (text != nullptr) LocalFree(text);
  if (utf8.empty()) utf8 = "Windows error " + std::to_string(error);
  return utf8;
}

// The failure that `error` (a GetLastError() code) stands for, with Linux's
// text where there is one and the system's otherwise.
Status ErrorStatus(DWORD error) {
  if (const char* text = PosixText(error)) {
    return Status::Failure({static_cast<int>(error), text});
  }
  return Status::Failure({static_cast<int>(error), SystemText(error)});
}

// ErrorStatus(GetLastError()) when `succeeded` is false, success otherwise.
Status Check(bool succeeded) { return succeeded ? Status() : ErrorStatus(GetLastError()); }

// `name` as a UTF-16 path for the wide API: absolute, in the long form.
// Fails when `name` is not valid UTF-8 or cannot be made absolute.
Status WidePath(const std::string& name, std::wstring* wide) {
  if (name.empty() || name.find('\0') != std::string::npos) {
    return ErrorStatus(ERROR_INVALID_NAME);
  }
  const int size = static_cast<int>(name.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (n <= 0) return ErrorStatus(ERROR_NO_UNICODE_TRANSLATION);
  std::wstring given(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, given.data(), n);
  if (given.starts_with(L"\\\\?\\") || given.starts_with(L"\\\\.\\")) {
    *wide = std::move(given);
    return {};
  }
  DWORD length = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (length == 0) return ErrorStatus(GetLastError());
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return ErrorStatus(GetLastError());
  full.resize(length);
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) {
    *wide = std::move(full);  // a device, such as CON or NUL
  } else if (full.starts_with(L"\\\\")) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return {};
}

// Closes a handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// `path` (in the long form) with its last component spelt as its folder
// holds it, where that names a file: a folder that ignores case finds
// Unit1.pas for UNIT1.PAS. Otherwise `path` itself.
std::wstring AsSpeltOnDisk(const std::wstring& path) {
  const size_t last = path.find_last_of(L"\\/");
  // Wildcards would match other files; no file name holds one.
  if (last == std::wstring::npos || path.find_first_of(L"*?", last) != std::wstring::npos) {
    return path;
  }
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  return path.substr(0, last + 1) + found.cFileName;
}

// Opens `name` to describe it: folders too, and with kNoFollow a link itself.
HANDLE OpenForInfo(const std::wstring& name, Links links) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links == Links::kNoFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}

// FileInfo of an open file. Files have no numeric owner here; write
// permission is the read-only attribute's absence.
std::optional<FileInfo> Describe(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION by_handle;
  if (!GetFileInformationByHandle(file, &by_handle)) return std::nullopt;
  const DWORD attributes = by_handle.dwFileAttributes;
  FileInfo info;
  // NTFS ignores case, so a file is named by its volume and its index.
  info.device = by_handle.dwVolumeSerialNumber;
  info.inode = (std::uint64_t{by_handle.nFileIndexHigh} << 32) | by_handle.nFileIndexLow;
  info.size = (std::uint64_t{by_handle.nFileSizeHigh} << 32) | by_handle.nFileSizeLow;
  const std::uint64_t ticks = (std::uint64_t{by_handle.ftLastWriteTime.dwHighDateTime} << 32) |
                              by_handle.ftLastWriteTime.dwLowDateTime;
  info.modified_ns = static_cast<std::int64_t>(ticks) * 100;  // 100 ns ticks since 1601
  info.links = by_handle.nNumberOfLinks;
  info.symlink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  info.directory = !info.symlink && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.symlink && !info.directory && GetFileType(file) == FILE_TYPE_DISK;
  info.writable = !info.symlink && !(attributes & FILE_ATTRIBUTE_READONLY);
  info.mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  return info;
}

// `directory` in the long form, so that any depth can be listed; as it is
// where it cannot be made absolute.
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

// A directory by its name: Windows lists a folder by name (FindFirstFileExW),
// so opening one only names it, and each List searches it anew.
class WindowsDirectory final : public Directory {
 public:
  explicit WindowsDirectory(std::wstring path) : path_(std::move(path)) {}

  Status List(std::vector<DirectoryEntry>* entries) override {
    entries->clear();
    unspelt_.clear();
    WIN32_FIND_DATAW found;
    // A path that ends in a separator ("wtree/", "C:\") takes no second
    // one: in the long form, a doubled separator is an invalid name.
    std::wstring pattern = LongForm(path_);
    pattern +=
        !pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/') ? L"*" : L"\\*";
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return Failure(GetLastError());
    do {
      const std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const DWORD attributes = found.dwFileAttributes;
      EntryKind kind = EntryKind::kFile;
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        kind = EntryKind::kLink;
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = EntryKind::kDirectory;
      }
      std::string utf8 = Utf8(name);
      if (Utf16(utf8) != name) unspelt_.emplace(utf8, name);
      entries->push_back({std::move(utf8), kind});
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return Failure(error);
    return {};
  }

  // Names the subdirectory `name`. Its search by name would follow a
  // junction put in its place after List; the walk leaves out each reparse
  // point it lists, and no more (see NewWalkedUnitEnv).
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    const auto unspelt = unspelt_.find(name);
    const std::wstring wide = unspelt != unspelt_.end() ? unspelt->second : Utf16(name);
    const bool separated = !path_.empty() && (path_.back() == L'\\' || path_.back() == L'/');
    *directory =
        std::make_unique<WindowsDirectory>(separated ? path_ + wide : path_ + L"\\" + wide);
    return {};
  }

 private:
  // The failure `error` stands for, in Windows' own words.
  static Status Failure(DWORD error) {
    return Status::Failure({static_cast<int>(error), SystemText(error)});
  }

  std::wstring path_;  // as given, then each name joined with "\\"
  // Names of the last List that UTF-8 cannot spell (an unpaired surrogate),
  // by their UTF-8 form.
  std::map<std::string, std::wstring> unspelt_;
};

class WindowsWritableFile final : public WritableFile {
 public:
  explicit WindowsWritableFile(HANDLE h) : h_(h) {}
  ~WindowsWritableFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

  Status Append(std::string_view data) override {
    while (!data.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(h_, data.data(), chunk, &written, nullptr)) return ErrorStatus(GetLastError());
      if (written == 0) return ErrorStatus(ERROR_WRITE_FAULT);
      data.remove_prefix(written);
    }
    return {};
  }

  Status Sync() override { return Check(FlushFileBuffers(h_) != 0); }

  Status Close() override {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return Check(CloseHandle(h) != 0);
  }

  // Only the owner's write bit has a match: the read-only attribute.
  Status SetMode(unsigned mode) override {
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(h_, FileBasicInfo, &basic, sizeof basic)) {
      return ErrorStatus(GetLastError());
    }
    DWORD attributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (!(mode & 0200)) attributes |= FILE_ATTRIBUTE_READONLY;
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return Check(SetFileInformationByHandle(h_, FileBasicInfo, &basic, sizeof basic) != 0);
  }

  Status SetOwner(const FileOwner&) override { return {}; }

 private:
  HANDLE h_;
};

// Opens `path` to read it, sharing it as `share` says.
HANDLE OpenToRead(const std::wstring& path, DWORD share) {
  return CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The failure of OpenToRead(path), just now.
Status OpenFailure(const std::wstring& path) {
  const DWORD error = GetLastError();
  // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Failure({static_cast<int>(error), std::string(kDirectoryReason)});
  }
  return ErrorStatus(error);
}

// A unit held open from its read until it is replaced; nothing could write
// it meanwhile, so it is always Intact().
class WindowsFileHold final : public FileHold {
 public:
  explicit WindowsFileHold(HANDLE h) : h_(h) {}
  ~WindowsFileHold() override { Release(); }
  bool Intact() override { return true; }
  void Release() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

class WindowsEnv final : public Env {
 public:
  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override {
    std::wstring path;
    if (Status status = WidePath(name, &path); !status.ok()) return status;
    Handle file(OpenToRead(path, kShareAll));
    if (!file.valid()) return OpenFailure(path);
    return ReadOpen(file.get(), contents, info);
  }

  Status ReadFileHead(const std::string& name, size_t limit, std::string* contents) override {
    std::wstring path;
    if (Status status = WidePath(name, &path); !status.ok()) return status;
    Handle file(OpenToRead(path, kShareAll));
    if (!file.valid()) return OpenFailure(path);
    FileInfo info;
    return ReadOpen(file.get(), contents, &info, limit);
  }

  // Holds the unit open without write or delete sharing, so that another
  // program's write, replace or removal fails with a sharing violation until
  // the run lets go; a unit another program has open for writing now is
  // read as ReadFile reads it, with no hold.
  Status ReadAndHold(const std::string& name, std::string* contents, FileInfo* info,
                     std::unique_ptr<FileHold>* hold) override {
    hold->reset();
    std::wstring path;
    if (Status status = WidePath(name, &path); !status.ok()) return status;
    HANDLE held = OpenToRead(path, FILE_SHARE_READ);
    if (held == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
      return ReadFile(name, contents, info);
    }
    if (held == INVALID_HANDLE_VALUE) return OpenFailure(path);
    auto file = std::make_unique<WindowsFileHold>(held);
    Status status = ReadOpen(held, contents, info);
    if (status.ok()) *hold = std::move(file);
    return status;
  }

  // Reads the open file `file`, as ReadFile says, or only its first `limit`
  // bytes.
  Status ReadOpen(HANDLE file, std::string* contents, FileInfo* info, size_t limit = SIZE_MAX) {
    // Devices (NUL, CON) and pipes are no files to sort.
    if (GetFileType(file) != FILE_TYPE_DISK)
      return Status::Failure({0, std::string(kNotRegularFileReason)});
    std::optional<FileInfo> described = Describe(file);
    if (!described) return ErrorStatus(GetLastError());
    if (!described->regular) return Status::Failure({0, std::string(kNotRegularFileReason)});
    *info = *described;
    // One byte more than the size said, to see a file that grew.
    ResizeForRead(contents, std::min(static_cast<size_t>(info->size) + 1, limit));
    size_t filled = 0;
    while (filled < contents->size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents->size() - filled, 1u << 30));
      DWORD n = 0;
      if (!::ReadFile(file, contents->data() + filled, chunk, &n, nullptr)) {
        return ErrorStatus(GetLastError());
      }
      if (n == 0) break;
      filled += n;
    }
    contents->resize(filled);
    return {};
  }

  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override {
    std::string base = dir.empty() ? std::string(".") : dir;
    // "C:" is drive C's current folder, and takes no separator.
    if (base.back() != '\\' && base.back() != '/' && base.back() != ':') base += '\\';
    base += prefix;
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t{seed()} << 32) | seed());
    DWORD error = ERROR_FILE_EXISTS;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
      static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
      std::string name = base;
      for (int k = 0; k < 6; ++k) name += kDigits[random() % 36];
      std::wstring wide;
      if (Status status = WidePath(name, &wide); !status.ok()) return status;
      CreateRegisteredTempFile([&]() -> std::wstring {
        // CREATE_NEW fails on any existing file or link of that name. The
        // share mode lets an interruption remove the file while it is open.
        handle = CreateFileW(wide.c_str(), GENERIC_WRITE | GENERIC_READ | DELETE, FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        return handle == INVALID_HANDLE_VALUE ? std::wstring() : wide;
      });
      if (handle != INVALID_HANDLE_VALUE) {
        *path = name;
        *file = std::make_unique<WindowsWritableFile>(handle);
        return {};
      }
    }
    return ErrorStatus(error);
  }

  // ReplaceFileW keeps more of the target: its attributes, security,
  // creation time and streams. A new target, a link at the target (which is
  // itself replaced) or a file system without ReplaceFileW gets a
  // write-through move instead. An existing target keeps its spelling.
  Status RenameFile(const std::string& from, const std::string& to) override {
    std::wstring source, target;
    if (Status status = WidePath(from, &source); !status.ok()) return status;
    if (Status status = WidePath(to, &target); !status.ok()) return status;
    target = AsSpeltOnDisk(target);
    DWORD error = ERROR_SUCCESS;
    FinishRegisteredTempFile(source, [&] {
      const DWORD attributes = GetFileAttributesW(target.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
          ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr)) {
        return true;
      }
      if (MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
      }
      error = GetLastError();
      return false;
    });
    return error == ERROR_SUCCESS ? Status() : ErrorStatus(error);
  }

  Status RemoveFile(const std::string& name) override {
    std::wstring path;
    if (Status status = WidePath(name, &path); !status.ok()) return status;
    DWORD error = ERROR_SUCCESS;
    FinishRegisteredTempFile(path, [&] {
      if (!DeleteFileW(path.c_str())) error = GetLastError();
      return true;  // unregistered either way, as on POSIX
    });
    return error == ERROR_SUCCESS ? Status() : ErrorStatus(error);
  }

  std::optional<FileInfo> Stat(const std::string& name, Links links) override {
    std::wstring path;
    if (!WidePath(name, &path).ok()) return std::nullopt;
    Handle file(OpenForInfo(path, links));
    if (!file.valid()) return std::nullopt;
    return Describe(file.get());
  }

  std::string ResolveLinks(const std::string& name) override {
    std::wstring path;
    if (!WidePath(name, &path).ok()) return name;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return name;
    }
    Handle file(OpenForInfo(path, Links::kFollow));
    if (!file.valid()) return name;
    DWORD length = GetFinalPathNameByHandleW(file.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return name;
    std::wstring final_path(length, L'\0');
    length = GetFinalPathNameByHandleW(file.get(), final_path.data(), length, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= final_path.size()) return name;
    final_path.resize(length);
    return Utf8(final_path);
  }

  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    *directory = std::make_unique<WindowsDirectory>(Utf16(name));
    return {};
  }

  // A folder's entries need no flush of their own: NTFS journals the rename,
  // and MOVEFILE_WRITE_THROUGH returns once it is done.
  Status SyncDir(const std::string&) override { return {}; }
};

}  // namespace

Env* Env::Default() {
  static WindowsEnv* env = new WindowsEnv;
  return env;
}

}  // namespace quorvel
