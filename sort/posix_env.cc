#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "env.h"
#include "large_array.h"
#include "posix_interrupt_cleanup.h"

namespace quorvel {
namespace {

// The failure errno stands for.
Status ErrnoStatus(int error) {
  return Status::Failure({error, std::generic_category().message(error)});
}

// ErrnoStatus(errno) when `succeeded` is false, success otherwise.
Status Check(bool succeeded) { return succeeded ? Status() : ErrnoStatus(errno); }

// Retries a system call that a signal interrupted.
template <typename Call>
auto Retry(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// FileInfo from a stat result. `name` is asked for write permission.
FileInfo Describe(const struct stat& st, const std::string& name, bool follow) {
  FileInfo info;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.mode = st.st_mode & 07777;
  info.owner = FileOwner{st.st_uid, st.st_gid};
  info.links = st.st_nlink;
  info.regular = S_ISREG(st.st_mode);
  info.symlink = S_ISLNK(st.st_mode);
  if (!info.symlink) {
    // AT_EACCESS: as the effective user. The superuser may write anything, so
    // for it a mode without any write bit means read-only.
    const int flags = AT_EACCESS | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    info.writable = ::faccessat(AT_FDCWD, name.c_str(), W_OK, flags) == 0 &&
                    (::geteuid() != 0 || (info.mode & 0222) != 0);
  }
  return info;
}

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Append(std::string_view data) override {
    while (!data.empty()) {
      ssize_t n = Retry([&] { return ::write(fd_, data.data(), data.size()); });
      if (n < 0) return ErrnoStatus(errno);
      if (n == 0) return ErrnoStatus(EIO);
      data.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  }

  Status Sync() override {
    return Check(Retry([&] { return ::fsync(fd_); }) == 0);
  }

  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    return Check(::close(fd) == 0);
  }

  Status SetMode(unsigned mode) override {
    return Check(::fchmod(fd_, static_cast<mode_t>(mode & 07777)) == 0);
  }

  Status SetOwner(const FileOwner& owner) override {
    return Check(::fchown(fd_, static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) ==
                 0);
  }

 private:
  int fd_;
};

class PosixEnv final : public Env {
 public:
  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Descriptor fd(Retry([&] { return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    if (fd.get() < 0) return ErrnoStatus(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return ErrnoStatus(errno);
    if (S_ISDIR(st.st_mode)) return ErrnoStatus(EISDIR);
    if (!S_ISREG(st.st_mode)) return Status::Failure({0, "Not a regular file"});
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return ErrnoStatus(errno);
    }
    *info = Describe(st, name, true);
    // One byte more than fstat said, to see a file that grew; in huge pages
    // where there are, as a large unit would otherwise fault in every 4 KiB.
    contents->reserve(static_cast<size_t>(st.st_size) + 1);
    AdviseHugePages(contents->data(), contents->capacity());
    contents->resize(static_cast<size_t>(st.st_size) + 1);
    size_t filled = 0;
    while (filled < contents->size()) {
      ssize_t n = Retry(
          [&] { return ::read(fd.get(), contents->data() + filled, contents->size() - filled); });
      if (n < 0) return ErrnoStatus(errno);
      if (n == 0) break;
      filled += static_cast<size_t>(n);
    }
    contents->resize(filled);
    return {};
  }

  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override {
    std::string pattern = dir.empty() ? std::string(".") : dir;
    if (pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // No interruption between creating the file and registering it.
    InterruptsBlocked blocked;
    // mkostemp creates with O_CREAT | O_EXCL and mode 0600, never through a link.
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return ErrnoStatus(errno);
    path->assign(buffer.data());
    RegisterTempFile(*path);
    *file = std::make_unique<PosixWritableFile>(fd);
    return {};
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    Status status = Check(::rename(from.c_str(), to.c_str()) == 0);
    if (status.ok()) UnregisterTempFile(from);
    return status;
  }

  Status RemoveFile(const std::string& name) override {
    Status status = Check(::unlink(name.c_str()) == 0);
    UnregisterTempFile(name);
    return status;
  }

  std::optional<FileInfo> Stat(const std::string& name, Links links) override {
    struct stat st;
    const bool follow = links == Links::kFollow;
    if ((follow ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0) return std::nullopt;
    return Describe(st, name, follow);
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

  Status SyncDir(const std::string& dir) override {
    Descriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return ErrnoStatus(errno);
    // EINVAL: the file system cannot sync a directory, and needs no sync for it.
    if (Retry([&] { return ::fsync(fd.get()); }) != 0 && errno != EINVAL) {
      return ErrnoStatus(errno);
    }
    return {};
  }
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;
  return env;
}

}  // namespace quorvel
