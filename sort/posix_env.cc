#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "env.h"

namespace quorvel {
namespace {

// Retries a system call that a signal interrupted.
template <typename Call>
auto Retry(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Append(std::string_view data) override {
    while (!data.empty()) {
      ssize_t n = Retry([&] { return ::write(fd_, data.data(), data.size()); });
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  bool Sync() override {
    return Retry([&] { return ::fsync(fd_); }) == 0;
  }

  bool Close() override {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

class PosixEnv final : public Env {
 public:
  bool ReadFile(const std::string& name, std::string* contents) override {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = Retry([&] { return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return false;
    bool ok = ReadRegularFile(fd, contents);
    ::close(fd);
    return ok;
  }

  std::unique_ptr<WritableFile> NewTempFile(const std::string& dir, const std::string& prefix,
                                            unsigned mode, std::string* path) override {
    std::string pattern = dir.empty() ? std::string(".") : dir;
    if (pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp creates with O_CREAT | O_EXCL, which never follows a link.
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
      ::close(fd);
      ::unlink(buffer.data());
      return nullptr;
    }
    path->assign(buffer.data());
    return std::make_unique<PosixWritableFile>(fd);
  }

  bool RenameFile(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool RemoveFile(const std::string& name) override { return ::unlink(name.c_str()) == 0; }

  std::optional<FileInfo> Stat(const std::string& name) override {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return std::nullopt;
    FileInfo info;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.mode = st.st_mode & 07777;
    info.regular = S_ISREG(st.st_mode);
    return info;
  }

  std::string ResolveLinks(const std::string& name) override {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return name;
    std::string result(resolved);
    std::free(resolved);
    return result;
  }

  void SyncDir(const std::string& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

 private:
  static bool ReadRegularFile(int fd, std::string* contents) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    // Read to the real end, even if the file grew since fstat.
    contents->resize(static_cast<size_t>(st.st_size));
    size_t filled = 0;
    for (;;) {
      if (filled == contents->size()) {
        char probe;
        ssize_t n = Retry([&] { return ::read(fd, &probe, 1); });
        if (n < 0) return false;
        if (n == 0) return true;
        contents->push_back(probe);
        filled++;
        contents->resize(contents->size() + 65536);
        continue;
      }
      ssize_t n =
          Retry([&] { return ::read(fd, contents->data() + filled, contents->size() - filled); });
      if (n < 0) return false;
      if (n == 0) {
        contents->resize(filled);
        return true;
      }
      filled += static_cast<size_t>(n);
    }
  }
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;
  return env;
}

}  // namespace quorvel
