// The Env of Windows. Names are UTF-8 in the core and UTF-16 at the API,
// always in the long form (\\?\C:\...), so that paths of any length work.
#include <windows.h>

#include <random>
#include <vector>

#include "env.h"

namespace quorvel {
namespace {

// `name` as a UTF-16 path for the wide API: absolute, in the long form. False
// when `name` is not valid UTF-8 or cannot be made absolute.
bool WidePath(const std::string& name, std::wstring* wide) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  const int size = static_cast<int>(name.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
  if (n <= 0) return false;
  std::wstring relative(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, relative.data(), n);
  if (relative.starts_with(L"\\\\?\\") || relative.starts_with(L"\\\\.\\")) {
    *wide = std::move(relative);
    return true;
  }
  DWORD length = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(relative.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return false;
  full.resize(length);
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) {
    *wide = std::move(full);  // a device such as CON or NUL
  } else if (full.starts_with(L"\\\\")) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return true;
}

// A UTF-16 string as UTF-8.
std::string Utf8(const std::wstring& wide) {
  const int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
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

// Opens `name` for its attributes only; folders too.
HANDLE OpenForInfo(const std::wstring& name) {
  return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

class WindowsWritableFile final : public WritableFile {
 public:
  explicit WindowsWritableFile(HANDLE h) : h_(h) {}
  ~WindowsWritableFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

  bool Append(std::string_view data) override {
    while (!data.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(h_, data.data(), chunk, &written, nullptr) || written == 0) return false;
      data.remove_prefix(written);
    }
    return true;
  }

  bool Sync() override { return FlushFileBuffers(h_) != 0; }

  bool Close() override {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

class WindowsEnv final : public Env {
 public:
  bool ReadFile(const std::string& name, std::string* contents) override {
    std::wstring path;
    if (!WidePath(name, &path)) return false;
    Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; devices and
    // pipes are no disk files.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
    contents->clear();
    std::vector<char> buffer(1 << 16);
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
        return false;
      }
      if (n == 0) return true;
      contents->append(buffer.data(), n);
    }
  }

  std::unique_ptr<WritableFile> NewTempFile(const std::string& dir, const std::string& prefix,
                                            unsigned /*mode*/, std::string* path) override {
    // Permission bits have no match here: the file gets the folder's
    // inherited security, and ReplaceFileW gives it the target's.
    std::string base = dir.empty() ? std::string(".") : dir;
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    base += prefix;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
      std::string name = base;
      for (int k = 0; k < 8; ++k) name += kDigits[random() % 36];
      name += ".tmp";
      std::wstring wide;
      if (!WidePath(name, &wide)) return nullptr;
      // CREATE_NEW fails on any existing file or link of that name.
      HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        *path = name;
        return std::make_unique<WindowsWritableFile>(h);
      }
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return nullptr;
  }

  bool RenameFile(const std::string& from, const std::string& to) override {
    std::wstring source, target;
    if (!WidePath(from, &source) || !WidePath(to, &target)) return false;
    // ReplaceFileW keeps the target's attributes, security, creation time
    // and streams; where it cannot (a new target, a file system without
    // support), a write-through move replaces the file in one step.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      return true;
    }
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  bool RemoveFile(const std::string& name) override {
    std::wstring path;
    return WidePath(name, &path) && DeleteFileW(path.c_str()) != 0;
  }

  std::optional<FileInfo> Stat(const std::string& name) override {
    std::wstring path;
    if (!WidePath(name, &path)) return std::nullopt;
    Handle file(OpenForInfo(path));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    // NTFS ignores case, so a file is named by its volume and its index.
    FileInfo result;
    result.device = info.dwVolumeSerialNumber;
    result.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    result.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    result.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                     GetFileType(file.get()) == FILE_TYPE_DISK;
    return result;
  }

  std::string ResolveLinks(const std::string& name) override {
    std::wstring path;
    if (!WidePath(name, &path)) return name;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return name;
    }
    Handle file(OpenForInfo(path));
    if (!file.valid()) return name;
    DWORD length = GetFinalPathNameByHandleW(file.get(), nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return name;
    std::wstring final_path(length, L'\0');
    length = GetFinalPathNameByHandleW(file.get(), final_path.data(), length, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= final_path.size()) return name;
    final_path.resize(length);
    return Utf8(final_path);
  }

  // NTFS journals the rename, and MOVEFILE_WRITE_THROUGH waits for it; a
  // folder has no handle to flush.
  void SyncDir(const std::string&) override {}
};

}  // namespace

Env* Env::Default() {
  static WindowsEnv* env = new WindowsEnv;
  return env;
}

}  // namespace quorvel
