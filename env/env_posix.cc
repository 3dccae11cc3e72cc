// The Env of POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <system_error>
#include <vector>

#include "env/acl_library_posix.h"
#include "env/descriptor.h"
#include "env/env.h"
#include "env/error.h"
#include "env/folder_turn_posix.h"
#include "env/interrupt_cleanup_posix.h"
#include "env/large_array.h"
#include "env/path_components.h"
#include "env/read_buffer.h"
#include "env/read_lease_posix.h"
#include "env/replace_posix.h"

namespace quorvel {
namespace {

// The failure errno stands for.
Status ErrnoStatus(int error) {
  return Status::Failure({error, std::generic_category().message(error)});
}

// ErrnoStatus(errno) when `succeeded` is false, success otherwise.
Status Check(bool succeeded) { return succeeded ? Status() : ErrnoStatus(errno); }

// Where a name is opened: relative to the folder `dir` (or AT_FDCWD) as
// `name`, and whether a link there is followed.
struct At {
  int dir;
  std::string name;
  bool follow;
};

// The failure of an open with O_NOFOLLOW that met a link.
Status OpenStatus(int error, bool follow) {
  if (error == ELOOP && !follow) return Status::Failure({ELOOP, std::string(kSymbolicLinkReason)});
  return ErrnoStatus(error);
}

// FileInfo from a stat result. With `writable`, `at` is asked for write
// permission; otherwise FileInfo::writable stays false.
FileInfo Describe(const struct stat& st, const At& at, bool follow, bool writable = true) {
  FileInfo info;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.mode = st.st_mode & 07777;
  info.owner = FileOwner{st.st_uid, st.st_gid};
  info.links = st.st_nlink;
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.symlink = S_ISLNK(st.st_mode);
  if (writable && !info.symlink) {
    // AT_EACCESS: as the effective user. The superuser may write anything, so
    // for it a mode without any write bit means read-only.
    const int flags = AT_EACCESS | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    info.writable = ::faccessat(at.dir, at.name.c_str(), W_OK, flags) == 0 &&
                    (::geteuid() != 0 || (info.mode & 0222) != 0);
  }
  return info;
}

// Opens the directory `name` in `dir` (or AT_FDCWD) to list it, and with
// `follow` false never through a link. -1 with errno on failure, ELOOP for a
// link.
int OpenDirectoryAt(int dir, const std::string& name, bool follow) {
  const int fd = RetryInterrupted([&] {
    return ::openat(dir, name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  });
  if (fd >= 0 || follow) return fd;
  int error = errno;
  struct stat st;
  // O_DIRECTORY meets a link before O_NOFOLLOW does, and says ENOTDIR.
  if (error == ENOTDIR && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode)) {
    error = ELOOP;
  }
  errno = error;
  return -1;
}

// The kind of an entry whose stat says `mode`.
EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

// A directory held by its handle: its entries read by getdents64 (no
// DIR, which would ask the handle of its kind and flags again), its
// subdirectories opened relative to it.
class PosixDirectory final : public Directory {
 public:
  explicit PosixDirectory(int fd) : fd_(fd) {}
  ~PosixDirectory() override { CloseDescriptor(fd_); }

  Status List(std::vector<DirectoryEntry>* entries) override {
    entries->clear();
    // Nothing in a directory one may read but not search can be reached,
    // nor so much as described: it lists nothing.
    if (::faccessat(fd_, ".", X_OK, AT_EACCESS) != 0 && errno == EACCES) return {};
    if (listed_ && ::lseek(fd_, 0, SEEK_SET) != 0) return ErrnoStatus(errno);
    listed_ = true;
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
      const ssize_t got =
          RetryInterrupted([&] { return ::getdents64(fd_, buffer, sizeof buffer); });
      if (got < 0) return ErrnoStatus(errno);
      if (got == 0) return {};
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind;
        switch (entry->d_type) {
          case DT_REG:
            kind = EntryKind::kFile;
            break;
          case DT_DIR:
            kind = EntryKind::kDirectory;
            break;
          case DT_LNK:
            kind = EntryKind::kLink;
            break;
          case DT_UNKNOWN: {
            // The file system tells no kinds: ask the entry itself.
            struct stat st;
            if (::fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            kind = KindOfMode(st.st_mode);
            break;
          }
          default:
            kind = EntryKind::kOther;
        }
        entries->push_back({std::string(name), kind});
      }
    }
  }

  Status NewUnitEnv(const std::string& unit, std::unique_ptr<Env>* env) override;

  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    return Open(fd_, name, false, directory);
  }

  // Sets *directory to the directory `name` in `at`, as OpenDirectoryAt
  // opens it.
  static Status Open(int at, const std::string& name, bool follow,
                     std::unique_ptr<Directory>* directory) {
    const int fd = OpenDirectoryAt(at, name, follow);
    if (fd < 0) return OpenStatus(errno, follow);
    *directory = std::make_unique<PosixDirectory>(fd);
    return {};
  }

 private:
  int fd_;
  bool listed_ = false;  // read to its end before: List starts again from the top
};

// What perm_copy_fd and attr_copy_fd report to, through their context.
struct AttributeCopy {
  error_context context{Failed, nullptr, nullptr};  // first, so that it leads to the rest
  std::string unkept_what;                          // what the copy is at
  std::vector<std::string> unkept;

  static AttributeCopy& Of(error_context* context) {
    return *reinterpret_cast<AttributeCopy*>(context);
  }
  static void Failed(error_context* context, const char*, ...) {
    AttributeCopy& copy = Of(context);
    if (!copy.unkept_what.empty() &&
        (copy.unkept.empty() || copy.unkept.back() != copy.unkept_what)) {
      copy.unkept.push_back(copy.unkept_what);
    }
  }
};

// Which extended attributes attr_copy_fd copies: those the system's rules
// (/etc/xattr.conf) keep with a file's permissions, but the ACL (copied by
// perm_copy_fd); for a user, security.* is left out, as only the superuser
// may set it, and counted as not kept.
extern "C" int CopyAttribute(const char* name, error_context* context) {
  AttributeCopy& copy = AttributeCopy::Of(context);
  if (std::strncmp(name, "system.posix_acl_", 17) == 0) return 0;
  if (!Acl()->attr_copy_check_permissions(name, context)) return 0;
  if (::geteuid() != 0 && std::strncmp(name, "security.", 9) == 0) {
    copy.unkept.push_back(AttributeKept(name));
    return 0;
  }
  copy.unkept_what = AttributeKept(name);
  return 1;
}

// The ACL of the open file `fd`, or one made from its permission bits; null
// when neither can be had. Free with acl_free.
acl_t AclOf(const AclLibrary& lib, int fd) {
  acl_t acl = lib.acl_get_fd(fd);
  struct stat st;
  if (acl == nullptr && ::fstat(fd, &st) == 0) acl = lib.acl_from_mode(st.st_mode);
  return acl;
}

// What an ACL lets each class of user do, as bits (4 read, 2 write, 1
// execute), the mask applied.
struct Grants {
  unsigned owner = 0;
  unsigned group_obj = 0;
  unsigned other = 0;
  std::map<id_t, unsigned> users;   // named users
  std::map<id_t, unsigned> groups;  // named groups

  Grants(const AclLibrary& lib, acl_t acl) {
    unsigned mask = 7;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; lib.acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
      acl_tag_t tag;
      if (lib.acl_get_tag_type(entry, &tag) != 0) continue;
      const unsigned bits = Bits(lib, entry);
      switch (tag) {
        case ACL_USER_OBJ:
          owner = bits;
          break;
        case ACL_GROUP_OBJ:
          group_obj = bits;
          break;
        case ACL_OTHER:
          other = bits;
          break;
        case ACL_MASK:
          mask = bits;
          break;
        case ACL_USER:
        case ACL_GROUP:
          if (void* id = lib.acl_get_qualifier(entry)) {
            (tag == ACL_USER ? users : groups)[*static_cast<id_t*>(id)] = bits;
            lib.acl_free(id);
          }
          break;
        default:
          break;
      }
    }
    group_obj &= mask;
    for (auto& [id, bits] : users) bits &= mask;
    for (auto& [id, bits] : groups) bits &= mask;
  }

  // The least that anyone but the owner and the named users gets.
  unsigned Least() const {
    unsigned least = other & group_obj;
    for (const auto& [id, bits] : users) least &= bits;
    for (const auto& [id, bits] : groups) least &= bits;
    return least;
  }

  static unsigned Bits(const AclLibrary& lib, acl_entry_t entry) {
    acl_permset_t set;
    if (lib.acl_get_permset(entry, &set) != 0) return 7;
    return (lib.acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) |
           (lib.acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
           (lib.acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
  }
};

// True when `now` may let some user do more than `was` lets them. A user
// whom `was` did not name may have had its least (Least), and a user it
// named but `now` does not, what it named; the owner (perhaps changed) is
// compared with the owner, the owning group with the owning group.
bool Widens(const Grants& now, const Grants& was) {
  auto exceeds = [](unsigned bits, unsigned bound) { return (bits & ~bound) != 0; };
  const unsigned least = was.Least();
  unsigned unnamed = 7;  // what users named only before got
  for (const auto& [id, bits] : was.users) {
    if (!now.users.contains(id)) unnamed &= bits;
  }
  if (exceeds(now.owner, was.owner) || exceeds(now.other, least & unnamed)) return true;
  if (exceeds(now.group_obj, was.group_obj & unnamed)) return true;
  for (const auto& [id, bits] : now.users) {
    const auto named = was.users.find(id);
    if (exceeds(bits, named != was.users.end() ? named->second : least)) return true;
  }
  for (const auto& [id, bits] : now.groups) {
    const auto named = was.groups.find(id);
    if (exceeds(bits, (named != was.groups.end() ? named->second : least) & unnamed)) return true;
  }
  return false;
}

// Opens a file to read its attributes, as the Env that made a file names it.
using SourceOpener = std::function<int(const std::string& name)>;

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, SourceOpener open_source)
      : fd_(fd), open_source_(std::move(open_source)) {}
  ~PosixWritableFile() override { CloseDescriptor(fd_); }

  Status Append(std::string_view data) override {
    while (!data.empty()) {
      ssize_t n = RetryInterrupted([&] { return ::write(fd_, data.data(), data.size()); });
      if (n < 0) return ErrnoStatus(errno);
      if (n == 0) return ErrnoStatus(EIO);
      data.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  }

  Status Sync() override {
    return Check(RetryInterrupted([&] { return ::fsync(fd_); }) == 0);
  }

  Status Close() override {
    int fd = fd_;
    fd_ = -1;
    // Closed here, not by CloseDescriptor: its failure is a failed write.
    return Check(::close(fd) == 0);
  }

  Status SetMode(unsigned mode) override {
    return Check(::fchmod(fd_, static_cast<mode_t>(mode & 07777)) == 0);
  }

  Status SetOwner(const FileOwner& owner) override {
    return Check(::fchown(fd_, static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) ==
                 0);
  }

  Status SetGroup(std::uint64_t group) override {
    return Check(::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0);
  }

  std::vector<std::string> KeepAttributesOf(const std::string& source) override {
    Descriptor from(open_source_(source));
    const AclLibrary* const lib = Acl();
    if (from.get() < 0 || lib == nullptr) {
      return {std::string(kAclAndAttributesKept)};
    }
    AttributeCopy copy;
    copy.unkept_what = kAclKept;
    if (lib->perm_copy_fd(source.c_str(), from.get(), "", fd_, &copy.context) != 0 &&
        copy.unkept.empty()) {
      copy.unkept.push_back(copy.unkept_what);
    }
    copy.unkept_what.clear();
    (void)lib->attr_copy_fd(source.c_str(), from.get(), "", fd_, CopyAttribute, &copy.context);
    return copy.unkept;
  }

  bool GrantsMoreThan(const std::string& source) override {
    Descriptor from(open_source_(source));
    const AclLibrary* const lib = Acl();
    if (from.get() < 0 || lib == nullptr) return true;
    acl_t was = AclOf(*lib, from.get());
    acl_t now = AclOf(*lib, fd_);
    const bool wider =
        was == nullptr || now == nullptr ||
        (lib->acl_cmp(now, was) != 0 && Widens(Grants(*lib, now), Grants(*lib, was)));
    if (was) lib->acl_free(was);
    if (now) lib->acl_free(now);
    return wider;
  }

 private:
  int fd_;
  SourceOpener open_source_;
};

// A file read and held open, leased where a lease was to be had, with the
// turn of its folder (-1: none).
class PosixFileHold final : public FileHold {
 public:
  PosixFileHold(int fd, bool leased, int turn) : fd_(fd), leased_(leased), turn_(turn) {}
  ~PosixFileHold() override {
    Release();
    GiveUpFolderTurn(turn_);
  }

  bool Intact() override {
    if (fd_ >= 0 && leased_) intact_ = ReadLeaseIntact(fd_);
    return intact_;
  }

  void Release() override {
    if (fd_ < 0) return;
    (void)Intact();
    if (leased_) ReleaseReadLease(fd_);
    CloseDescriptor(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool leased_;
  int turn_;
  bool intact_ = true;
};

// True when the folder `dir` (a handle) is append-only: a file made there
// could be neither renamed nor removed.
bool IsAppendOnly(int dir) {
  int flags = 0;
  return ::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

class PosixEnv final : public Env {
 public:
  PosixEnv() = default;
  // Names in `folder` go through `folder_fd`, which this then owns.
  PosixEnv(std::string folder, int folder_fd) : folder_(std::move(folder)), folder_fd_(folder_fd) {}
  ~PosixEnv() override { CloseDescriptor(folder_fd_); }
  PosixEnv(const PosixEnv&) = delete;
  PosixEnv& operator=(const PosixEnv&) = delete;

  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override {
    Descriptor fd(OpenToRead(name));
    if (fd.get() < 0) return OpenStatus(errno, Where(name).follow);
    return ReadOpen(fd.get(), name, contents, info, false);
  }

  Status ReadFileHead(const std::string& name, size_t limit, std::string* contents) override {
    Descriptor fd(OpenToRead(name));
    if (fd.get() < 0) return OpenStatus(errno, Where(name).follow);
    FileInfo info;
    return ReadOpen(fd.get(), name, contents, &info, false, limit);
  }

  Status ReadAndHold(const std::string& name, std::string* contents, FileInfo* info,
                     std::unique_ptr<FileHold>* hold) override {
    hold->reset();
    // The turn first: another run's temporary or in-place write must not
    // look like another program's.
    const At at = Where(name);
    const std::string resolved = at.follow ? ResolveLinks(name) : at.name;
    const std::string unit = resolved.substr(LastComponentStart(resolved, PathStyle::kPosix));
    const int turn =
        at.follow ? TakeFolderTurn(AT_FDCWD, FolderOf(resolved, PathStyle::kPosix).c_str(), unit)
                  : TakeFolderTurn(folder_fd_, "", unit);
    const int fd = OpenToRead(name);
    if (fd < 0) {
      const int error = errno;
      GiveUpFolderTurn(turn);
      return OpenStatus(error, at.follow);
    }
    // The lease before the read: a write after it breaks the lease.
    struct stat st;
    bool leased = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      // EAGAIN: another program has it open for writing, mostly while it
      // saves; wait for that, up to 20 ms, then refuse: its writes after the
      // read would be lost.
      bool written = false;
      for (int attempt = 0; attempt < 20; ++attempt) {
        leased = TakeReadLease(fd);
        written = !leased && errno == EAGAIN;
        if (!written) break;
        ::usleep(1000);
      }
      if (written) {
        CloseDescriptor(fd);
        GiveUpFolderTurn(turn);
        return Status::Failure({kOpenForWritingCode, std::string(kOpenForWritingReason)});
      }
    }
    auto held = std::make_unique<PosixFileHold>(fd, leased, turn);
    Status status = ReadOpen(fd, name, contents, info, true);
    if (status.ok()) *hold = std::move(held);
    return status;
  }

  // Opens `name` to read it, as Where says; O_NONBLOCK: opening a FIFO must
  // not wait for a writer. -1 with errno on failure.
  int OpenToRead(const std::string& name) const {
    const At at = Where(name);
    return RetryInterrupted([&] {
      return ::openat(at.dir, at.name.c_str(),
                      O_RDONLY | O_NONBLOCK | O_CLOEXEC | (at.follow ? 0 : O_NOFOLLOW));
    });
  }

  // Reads the open file `fd` of `name`, as ReadFile says, or only its first
  // `limit` bytes; with `writable` (a hold's), *info says whether it may be
  // written.
  Status ReadOpen(int fd, const std::string& name, std::string* contents, FileInfo* info,
                  bool writable, size_t limit = SIZE_MAX) {
    const At at = Where(name);
    struct stat st;
    if (::fstat(fd, &st) != 0) return ErrnoStatus(errno);
    if (S_ISDIR(st.st_mode)) return ErrnoStatus(EISDIR);
    if (!S_ISREG(st.st_mode)) return Status::Failure({0, std::string(kNotRegularFileReason)});
    // The open's O_NONBLOCK (for a FIFO) means nothing to most file systems'
    // regular files: a plain read clears it only if a read says otherwise;
    // a hold's, which stays open, at once.
    const auto blocking = [fd] {
      const int flags = ::fcntl(fd, F_GETFL);
      return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    };
    bool nonblocking = !writable;
    if (writable && !blocking()) return ErrnoStatus(errno);
    *info = Describe(st, at, at.follow, writable);
    // One byte more than fstat said, to see a file that grew; in huge pages
    // where there are, as a large unit would otherwise fault in every 4 KiB.
    const size_t size = std::min(static_cast<size_t>(st.st_size) + 1, limit);
    contents->reserve(size);
    AdviseHugePages(contents->data(), contents->capacity());
    ResizeForRead(contents, size);
    size_t filled = 0;
    while (filled < contents->size()) {
      ssize_t n = RetryInterrupted(
          [&] { return ::read(fd, contents->data() + filled, contents->size() - filled); });
      if (n < 0 && errno == EAGAIN && nonblocking) {
        if (!blocking()) return ErrnoStatus(errno);
        nonblocking = false;
        continue;
      }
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
    // A file made in an append-only folder could never go again.
    {
      Descriptor opened(InFolder(dir) ? -1 : RetryInterrupted([&] {
        return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      }));
      const int folder = InFolder(dir) ? folder_fd_ : opened.get();
      if (folder >= 0 && IsAppendOnly(folder)) {
        return Status::Failure({EPERM, std::string(kAppendOnlyFolderReason)});
      }
    }
    // No interruption between creating the file and registering it.
    const Uninterruptible step;
    int fd = -1;
    if (InFolder(dir)) {
      // As mkostemp does, relative to the folder held.
      static constexpr char kLetters[] =
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
      thread_local std::mt19937 random(std::random_device{}());
      std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
      for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = prefix;
        for (int k = 0; k < 6; ++k) name += kLetters[letter(random)];
        fd = RetryInterrupted([&] {
          return ::openat(folder_fd_, name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd >= 0) path->assign(pattern.substr(0, pattern.size() - prefix.size()) + name);
        if (fd < 0 && errno != EEXIST) break;
      }
    } else {
      std::vector<char> buffer(pattern.begin(), pattern.end());
      buffer.insert(buffer.end(), {'X', 'X', 'X', 'X', 'X', 'X', '\0'});
      // mkostemp creates with O_CREAT | O_EXCL and mode 0600, never through a link.
      fd = ::mkostemp(buffer.data(), O_CLOEXEC);
      if (fd >= 0) path->assign(buffer.data());
    }
    if (fd < 0) return ErrnoStatus(errno);
    // Removed on a signal relative to the folder held, for a path of any length.
    if (InFolder(dir)) {
      RegisterTempFile(*path, folder_fd_, path->substr(pattern.size() - prefix.size()));
    } else {
      RegisterTempFile(*path);
    }
    *file = std::make_unique<PosixWritableFile>(
        fd, [this](const std::string& name) { return OpenToRead(name); });
    return {};
  }

  Status RenameFile(const std::string& from, const std::string& to) override {
    const At a = Where(from), b = Where(to);
    Status status = Check(::renameat(a.dir, a.name.c_str(), b.dir, b.name.c_str()) == 0);
    if (status.ok()) UnregisterTempFile(from);
    return status;
  }

  Status PutInPlace(const std::string& from, const std::string& to, const FileInfo* expected,
                    FileHold* hold, bool* replaced) override {
    *replaced = false;
    // From here `from` may hold the unit as read or another program's save:
    // no interruption may remove it, and none ends the process half-way.
    const Uninterruptible step;
    UnregisterTempFile(from);
    const At a = Where(from), b = Where(to);
    const NameAt source{a.dir, a.name.c_str()}, target{b.dir, b.name.c_str()};
    int error = 0;
    std::string kept;  // the unit as read, where a rewrite could not put it back
    // Sets error to the rewrite's, or 0; true when it went ahead.
    auto in_place = [&] {
      if (hold) hold->Release();  // the write would break it
      bool changed = false;
      error = RewriteInPlace(source, target, expected, &changed, &kept);
      // Not even to be opened (a link, a file not ours to write): not permitted.
      if (error == ELOOP || error == EACCES) error = EPERM;
      if (error == 0) *replaced = !changed;
      return error == 0;
    };
    if (!expected) {
      if (::renameat(a.dir, a.name.c_str(), b.dir, b.name.c_str()) == 0) {
        *replaced = true;
        return {};
      }
      error = errno;
      // A file of another user in a sticky folder cannot be replaced.
      if (error == EPERM) in_place();
    } else if (hold && !hold->Intact()) {
      // Written since it was read.
    } else {
      switch (
          ExchangeAndCheck(source, target, *expected, [&] { return !hold || hold->Intact(); })) {
        case Exchange::kReplaced:
          *replaced = true;
          break;
        case Exchange::kPutBack:
          break;
        case Exchange::kStranded:
          return Status::Failure({errno, StrandedSaveReason(from)});
        case Exchange::kFailed:
          error = errno;
          if (error == ENOENT) error = 0;  // the unit is gone: changed
          if (error == EPERM) in_place();
          break;
        case Exchange::kUnsupported: {
          // Check, then rename: a save in between is lost.
          std::optional<FileInfo> now = Stat(to, Links::kNoFollow);
          if (!now || !Unchanged(*now, *expected) || (hold && !hold->Intact())) break;
          if (::renameat(a.dir, a.name.c_str(), b.dir, b.name.c_str()) == 0) {
            *replaced = true;
            return {};
          }
          error = errno;
          if (error == EPERM) in_place();
          break;
        }
      }
    }
    (void)::unlinkat(a.dir, a.name.c_str(), 0);
    if (!kept.empty()) {
      const std::string copy = FolderOf(to, PathStyle::kPosix) + "/" +
                               kept.substr(LastComponentStart(kept, PathStyle::kPosix));
      return Status::Failure(
          {error, TornUnitReason(std::generic_category().message(error), to, copy)});
    }
    return error == 0 ? Status() : ErrnoStatus(error);
  }

  Status RemoveFile(const std::string& name) override {
    const At at = Where(name);
    Status status = Check(::unlinkat(at.dir, at.name.c_str(), 0) == 0);
    UnregisterTempFile(name);
    return status;
  }

  std::optional<FileInfo> Stat(const std::string& name, Links links) override {
    const At at = Where(name);
    const bool follow = links == Links::kFollow && at.follow;
    struct stat st;
    if (::fstatat(at.dir, at.name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
      return std::nullopt;
    }
    return Describe(st, at, follow);
  }

  std::string ResolveLinks(const std::string& name) override {
    if (!Where(name).follow) return name;
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return name;
    std::string result(resolved);
    std::free(resolved);
    return result;
  }

  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    const At at = Where(name);
    return PosixDirectory::Open(at.dir, at.name, at.follow, directory);
  }

  Status SyncDir(const std::string& dir) override {
    const bool held = InFolder(dir);
    Descriptor opened(
        held ? -1 : ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = held ? folder_fd_ : opened.get();
    if (fd < 0) return ErrnoStatus(errno);
    // EINVAL: the file system cannot sync a directory, and needs no sync for it.
    if (RetryInterrupted([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) {
      return ErrnoStatus(errno);
    }
    return {};
  }

 private:
  // True when `dir` names the folder held.
  bool InFolder(const std::string& dir) const {
    return folder_fd_ >= 0 && (dir.empty() ? std::string(".") : dir) == folder_;
  }
  // Where `name` is opened: in the folder held, by its last component and
  // never through a link; elsewhere as it is.
  At Where(const std::string& name) const {
    if (folder_fd_ >= 0 && FolderOf(name, PathStyle::kPosix) == folder_) {
      return {folder_fd_, name.substr(LastComponentStart(name, PathStyle::kPosix)), false};
    }
    return {AT_FDCWD, name, true};
  }

  std::string folder_;  // as FolderOf spells it
  int folder_fd_ = -1;  // -1: no folder held
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;
  return env;
}

Status PosixDirectory::NewUnitEnv(const std::string& unit, std::unique_ptr<Env>* env) {
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return ErrnoStatus(errno);
  *env = std::make_unique<PosixEnv>(FolderOf(unit, PathStyle::kPosix), fd);
  return {};
}

Status NewWalkedUnitEnv(const std::string& root, const std::string& below, const std::string& unit,
                        std::unique_ptr<Env>* env) {
  int fd = RetryInterrupted([&] {
    return ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  if (fd < 0) return ErrnoStatus(errno);
  const size_t end = LastComponentStart(below, PathStyle::kPosix);
  for (size_t start = 0; start < end;) {
    const size_t slash = below.find('/', start);
    const std::string folder = below.substr(start, slash - start);
    start = slash + 1;
    if (folder.empty()) continue;
    const int next = OpenDirectoryAt(fd, folder, false);
    const int error = errno;
    CloseDescriptor(fd);
    if (next < 0) return OpenStatus(error, false);
    fd = next;
  }
  *env = std::make_unique<PosixEnv>(FolderOf(unit, PathStyle::kPosix), fd);
  return {};
}

}  // namespace quorvel
