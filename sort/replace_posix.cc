// The steps that put a new file in the place of an old one (POSIX):
// exchange and check, or rewrite in place.
#include "sort/replace_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvel {
namespace {

// A file met while exchanging: what names it, in which version.
struct Version {
  dev_t device;
  ino_t inode;
  off_t size;
  struct timespec modified;
  nlink_t links;
};

bool Describe(NameAt at, Version* version) {
  struct stat st;
  if (::fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *version = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_nlink};
  return true;
}

bool Same(const Version& a, const Version& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

bool IsExpected(const Version& v, const FileInfo& expected) {
  FileInfo now;
  now.device = v.device;
  now.inode = v.inode;
  now.size = static_cast<std::uint64_t>(v.size);
  now.modified_ns = static_cast<std::int64_t>(v.modified.tv_sec) * 1000000000 + v.modified.tv_nsec;
  now.links = v.links;
  return Unchanged(now, expected);
}

int Swap(NameAt a, NameAt b) { return ::renameat2(a.dir, a.name, b.dir, b.name, RENAME_EXCHANGE); }

// Exchanges back at most this often while other replaces keep coming.
constexpr int kRoundsBack = 64;

// Closes a descriptor when it goes.
struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Exchange ExchangeAndCheck(NameAt from, NameAt to, const FileInfo& expected,
                          const std::function<bool()>& intact) {
  Version mine;
  if (!Describe(from, &mine)) return Exchange::kFailed;
  if (Swap(from, to) != 0) {
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP ? Exchange::kUnsupported
                                                                  : Exchange::kFailed;
  }
  Version out;
  const bool described = Describe(from, &out);
  if (described && IsExpected(out, expected) && intact()) return Exchange::kReplaced;
  if (!described) {
    // Cannot happen while the name is the process's own; put back blindly.
    return Swap(from, to) == 0 ? Exchange::kPutBack : Exchange::kStranded;
  }
  // `to` holds the new file; put back what came out. A replace of `to` in
  // between makes something newer come out instead: put that back in turn.
  Version theirs = out;
  for (int round = 0; round < kRoundsBack; ++round) {
    if (Swap(from, to) != 0) return Exchange::kStranded;
    Version came;
    if (!Describe(from, &came)) return Exchange::kStranded;
    if (Same(came, mine)) return Exchange::kPutBack;
    mine = theirs;
    theirs = came;
  }
  errno = EAGAIN;
  return Exchange::kStranded;
}

int RewriteInPlace(NameAt from, NameAt to, const FileInfo* expected, bool* changed) {
  *changed = false;
  Closer out{::openat(to.dir, to.name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (out.fd < 0) return errno;
  struct stat st;
  if (::fstat(out.fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EPERM;
  if (expected) {
    Version now{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_nlink};
    if (!IsExpected(now, *expected)) {
      *changed = true;
      return 0;
    }
  }
  Closer in{::openat(from.dir, from.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) return errno;
  std::vector<char> buffer(1 << 20);
  off_t at = 0;
  for (;;) {
    ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::pwrite(out.fd, buffer.data() + done, static_cast<size_t>(n - done), at);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
      at += w;
    }
  }
  if (::ftruncate(out.fd, at) != 0) return errno;
  if (::fsync(out.fd) != 0) return errno;
  return 0;
}

}  // namespace quorvel
