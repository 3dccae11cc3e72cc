// The steps that put a new file in the place of an old one (POSIX):
// exchange and check, or rewrite in place.
#include "env/replace_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "env/atomic_file.h"
#include "env/descriptor.h"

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

// Six random letters, as mkostemp would choose.
std::string RandomLetters() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  std::string letters;
  for (int k = 0; k < 6; ++k) letters += kLetters[letter(random)];
  return letters;
}

// Appends all of `in` from its start to `out`, by read and write: never by
// copy_file_range, which may share the blocks instead of copying them.
// Returns 0 or an errno.
int CopyAll(int in, int out) {
  std::vector<char> buffer(1 << 20);
  for (off_t at = 0;;) {
    const ssize_t n =
        RetryInterrupted([&] { return ::pread(in, buffer.data(), buffer.size(), at); });
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = RetryInterrupted(
          [&] { return ::write(out, buffer.data() + done, static_cast<size_t>(n - done)); });
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
    }
    at += n;
  }
}

// Writes what `in` holds over `out`, cut to nothing, from its start, and
// syncs it. Returns 0 or an errno.
int WriteOver(int in, int out) {
  if (::lseek(out, 0, SEEK_SET) != 0) return errno;
  if (int error = CopyAll(in, out); error != 0) return error;
  return ::fsync(out) == 0 ? 0 : errno;
}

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

int RewriteInPlace(NameAt from, NameAt to, const FileInfo* expected, bool* changed,
                   std::string* kept) {
  *changed = false;
  kept->clear();
  // Read and write: the text as read is copied from the file itself.
  Descriptor out(::openat(to.dir, to.name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (out.get() < 0) return errno;
  struct stat st;
  if (::fstat(out.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EPERM;
  const Version read{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_nlink};
  if (expected && !IsExpected(read, *expected)) {
    *changed = true;
    return 0;
  }
  Descriptor in(::openat(from.dir, from.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return errno;

  // The copy of `to` as read, durable before `to` is touched.
  const std::string_view path = to.name;
  const std::string folder(path.substr(0, path.rfind('/') + 1));
  std::string copy_name;
  Descriptor copy;
  for (int attempt = 0; attempt < 100 && copy.get() < 0; ++attempt) {
    copy_name = folder + std::string(kTempFilePrefix) + RandomLetters();
    copy.reset(::openat(to.dir, copy_name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy.get() < 0 && errno != EEXIST) break;
  }
  if (copy.get() < 0) return errno;
  auto drop_copy = [&] { (void)::unlinkat(to.dir, copy_name.c_str(), 0); };
  int error = CopyAll(out.get(), copy.get());
  if (error == 0 && ::fsync(copy.get()) != 0) error = errno;
  if (error == 0) {
    Descriptor dir(::openat(to.dir, folder.empty() ? "." : folder.c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || (::fsync(dir.get()) != 0 && errno != EINVAL)) error = errno;
  }
  if (error == 0 && ::fstat(out.get(), &st) != 0) error = errno;
  if (error != 0) {
    drop_copy();
    return error;
  }
  // Written meanwhile: the copy may be torn, and the write is another's.
  if (!Same({st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_nlink}, read)) {
    drop_copy();
    *changed = true;
    return 0;
  }

  if (::ftruncate(out.get(), 0) != 0) {
    error = errno;
    drop_copy();
    return error;
  }
  error = WriteOver(in.get(), out.get());
  if (error != 0 && (::ftruncate(out.get(), 0) != 0 || WriteOver(copy.get(), out.get()) != 0)) {
    *kept = copy_name;
    return error;
  }
  drop_copy();
  return error;
}

}  // namespace quorvel
