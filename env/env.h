#pragma once

// The Env, through which the core does all its file access, and what it
// tells of files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env/status.h"

namespace quorvel {

// The owner of a file as numeric ids, where the platform has them.
struct FileOwner {
  std::uint64_t user = 0;
  std::uint64_t group = 0;
  bool operator==(const FileOwner&) const = default;
};

// What an Env tells of a file.
struct FileInfo {
  std::uint64_t device = 0;        // with inode, names the file on this machine (Windows:
  std::uint64_t inode = 0;         //   the volume serial number and the file index)
  std::uint64_t size = 0;          // in bytes
  std::int64_t modified_ns = 0;    // last modification, in nanoseconds since the platform's epoch
  unsigned mode = 0;               // permission bits (07777)
  std::optional<FileOwner> owner;  // nothing where the platform has no numeric owner
  std::uint64_t links = 1;         // the number of hard links (names) of the file
  bool regular = false;            // a regular file: no directory, FIFO, device or link
  bool directory = false;          // a directory (Stat with kFollow: also a link to one)
  bool symlink = false;            // the name itself is a symbolic link (Stat with kNoFollow)
  bool writable = false;           // the process may write it; for the superuser, only when
                                   //   the mode has a write bit (it could write any file)
};

// True when both describe one file: the same device and inode.
inline bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// True when both describe one file in one version: SameFile, and the same size
// and modification time.
inline bool SameVersion(const FileInfo& a, const FileInfo& b) {
  return SameFile(a, b) && a.size == b.size && a.modified_ns == b.modified_ns;
}

// True when `now` is still the file `read` was, unchanged: SameVersion, and
// no name given to it or taken from it meanwhile.
inline bool Unchanged(const FileInfo& now, const FileInfo& read) {
  return SameVersion(now, read) && now.links == read.links;
}

// Whether Stat describes a symbolic link itself or the file it points to.
enum class Links { kFollow, kNoFollow };

// A file open for writing. Each call reports its outcome; after a failure the
// file's contents are unspecified and the caller gives it up. Owns its handle,
// so it cannot be copied. Used by one thread at a time, not always the one
// that made it (a backup is filled on a thread of its own).
class WritableFile {
 public:
  WritableFile() = default;
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;
  virtual ~WritableFile() = default;

  // Appends data to the file; a failure may leave part of it appended.
  virtual Status Append(std::string_view data) = 0;
  // Flushes what was appended and makes it durable on the storage device.
  virtual Status Sync() = 0;
  // Closes the file. Called once; the destructor closes a file not closed.
  virtual Status Close() = 0;
  // Sets the file's permission bits (07777). Where the platform has no such
  // bits, only the owner's write bit counts (off: read-only).
  virtual Status SetMode(unsigned mode) = 0;
  // Gives the file to `owner`. Fails where the process may not do so (an
  // unprivileged process giving a file away); succeeds, doing nothing, where
  // the platform has no numeric owners.
  virtual Status SetOwner(const FileOwner& owner) = 0;
  // Gives the file the group `group`, keeping its owner: for a user who may
  // not give the file away but is a member of the group. Succeeds, doing
  // nothing, where the platform has no numeric groups.
  virtual Status SetGroup(std::uint64_t group) {
    (void)group;
    return {};
  }
  // Gives the file the access control list and the extended attributes of
  // the file `source`, where the platform has them; those the process may
  // not set (security.* for a user) are left out. Returns a description of
  // each that could not be kept (empty: all were, or there were none).
  virtual std::vector<std::string> KeepAttributesOf(const std::string& source) {
    (void)source;
    return {};
  }
  // True when the file's permission bits and ACL, as they are now, may let
  // some user do more with it than those of the file `source` let anyone but
  // its owner do (an ACL that could not be kept, and the folder's default
  // ACL then applies), or when `source`'s cannot be read. False where the
  // platform has no such bits.
  virtual bool GrantsMoreThan(const std::string& source) {
    (void)source;
    return false;
  }
};

// A hold on a file from the moment it is read until it is replaced (see
// Env::ReadAndHold). Released when it goes. Used by one thread at a time.
class FileHold {
 public:
  FileHold() = default;
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;
  virtual ~FileHold() = default;

  // False once another program may have opened the file for writing since
  // it was read; true where the hold cannot tell (see Env::ReadAndHold).
  virtual bool Intact() = 0;
  // Lets go of the file; the hold stays Intact() as it was, and keeps the
  // run's turn (see Env::ReadAndHold) until it goes. Called before the file
  // is replaced where the hold would stop that (Windows).
  virtual void Release() = 0;
};

// The code of ReadAndHold's failure when another program has the file open
// for writing at the read: no errno, nor a Windows error.
inline constexpr int kOpenForWritingCode = -1;

// What an entry of a directory is, as its listing tells.
enum class EntryKind {
  kFile,       // a regular file
  kDirectory,  // a directory
  kLink,       // a symbolic link of any kind (Windows: any reparse point, junctions too)
  kOther,      // a FIFO, a device, a socket
};

// An entry of a directory: its name (no "/"; UTF-8 on Windows) and kind.
struct DirectoryEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
};

class Env;

// A directory held open to be listed, from which its subdirectories are
// opened. Where the platform has directory handles (POSIX), it holds one, so
// that what it opens is found in the directory listed even if the name it
// was opened by changes meanwhile. Used by one thread at a time.
class Directory {
 public:
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  virtual ~Directory() = default;

  // Sets *entries to the directory's entries, "." and ".." left out, in no
  // particular order, each with its kind as the listing gives it (POSIX:
  // d_type; a stat only where the file system gives none, and an entry gone
  // meanwhile left out; none in a directory that may be read but not
  // searched). Fails when the directory cannot be read, with the
  // system's own text for why (Windows: FormatMessage's, not the C
  // library's); *entries is then unspecified.
  virtual Status List(std::vector<DirectoryEntry>* entries) = 0;

  // Sets *directory to the subdirectory `name` (an entry's name) of this
  // one. POSIX opens it through this one's handle and never through a link:
  // a link there, such as a directory swapped for one after List, is refused
  // ("Is a symbolic link"); other failures are the system's. Windows only
  // names it, so its failures show in List, and a junction put in its place
  // after List is followed.
  virtual Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) = 0;

  // Sets *env to an Env for the unit `unit` in this directory, as
  // NewWalkedUnitEnv's, holding this directory itself rather than opening it
  // again by name. Where the platform holds no handle (or the Env is not the
  // system's), sets *env null: the caller then uses NewWalkedUnitEnv.
  virtual Status NewUnitEnv(const std::string& unit, std::unique_ptr<Env>* env);
};

// All file access of the core goes through an Env, so that tests can make a
// single operation fail and check that nothing was lost. Each failure carries
// the system's reason (see Status).
// Every call may run on several threads at once, and each Env here allows
// it (Default(), a walked unit's, MemEnv, the tests' FaultEnv): UnitWriter's
// Write fills and commits the backup on one thread while the calling thread
// writes the unit, and quorvel-sort's --check and --diff read and sort
// several units at once on parallel.h's threads. Calls made at the same
// time never write the same file. An Env given to the core must allow this.
class Env {
 public:
  virtual ~Env() = default;

  // The Env of the real file system. Never deleted.
  static Env* Default();

  // Replaces *contents with the regular file `name` (links followed) and sets
  // *info from the open file; its `writable` may be left false, as only
  // ReadAndHold and Stat need to ask (a check writes nothing). Reads at most info->size + 1 bytes,
  // so a file that shrank or grew while it was read shows as contents->size() != info->size. Fails
  // when the file cannot be opened or read, or is not a regular file (a directory, FIFO or device);
  // it never waits for a FIFO's writer.
  virtual Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) = 0;

  // ReadFile, and sets *hold to a hold on the file taken before it is read,
  // or to null where none can be had. While it lives, another program's
  // open of the file for writing is noticed (Linux: a read lease, where the
  // file system and the file's owner allow one; the writer then waits for
  // the run to let go, microseconds) or refused (Windows: the file stays
  // open without write or delete sharing, so another program's save fails
  // with a sharing violation). The default takes no hold.
  // On POSIX the hold also has the run's turn: holds on files of one folder
  // are had one at a time, across processes and threads (an exclusive flock
  // on a handle of the folder, which outlives any replace and leaves no file;
  // taken before the lease, waited for up to 30 s, and done without where
  // the file system has no such locks). The read fails with the code
  // kOpenForWritingCode where the lease shows the file open for writing in
  // another program.
  virtual Status ReadAndHold(const std::string& name, std::string* contents, FileInfo* info,
                             std::unique_ptr<FileHold>* hold) {
    hold->reset();
    return ReadFile(name, contents, info);
  }

  // Creates a new empty file in `dir`, private to the process's user, named
  // `prefix` and a random part, exclusively: an existing file or link of that
  // name is never opened. Until it is renamed or removed through this Env,
  // an interruption that ends the process (SIGINT, SIGTERM, SIGHUP and the
  // like; Ctrl-C on Windows) removes it first. On success sets *file, *path.
  virtual Status NewTempFile(const std::string& dir, const std::string& prefix,
                             std::unique_ptr<WritableFile>* file, std::string* path) = 0;

  // Renames `from` over `to` in one step, replacing whatever `to` names: a
  // symbolic link at `to` is itself replaced, its target untouched.
  virtual Status RenameFile(const std::string& from, const std::string& to) = 0;

  // Puts `from`, a file of NewTempFile, in the place of `to` (a link at `to`
  // itself replaced) and sets *replaced. With `expected`, only while `to` is
  // still that file as it was read (Unchanged) and `hold` (may be null) is
  // Intact(); else *replaced is false and `to` stays, or is put back, as
  // another program left it, even one that replaced it meanwhile. `from` is
  // gone afterwards, on success and failure alike, except that it keeps
  // another program's save that could not be put back (the failure then
  // names it). The default checks, then renames (a save in between is
  // lost); POSIX exchanges the two files and checks what came out, and
  // rewrites in place a file it may write but not replace (sticky folder).
  // Names are paths, or in a walked unit's Env names in its folder's handle:
  // the steps (replace_posix.h) take a directory handle and a name.
  virtual Status PutInPlace(const std::string& from, const std::string& to,
                            const FileInfo* expected, FileHold* hold, bool* replaced);

  // Removes the file `name` (a link itself, not its target).
  virtual Status RemoveFile(const std::string& name) = 0;

  // Describes the file `name`: the file a symbolic link points to, or with
  // kNoFollow the link itself. Nothing when there is no such file.
  virtual std::optional<FileInfo> Stat(const std::string& name, Links links) = 0;

  // Replaces *contents with the first `limit` bytes of the regular file
  // `name` (links followed), or all of it when it is shorter. Fails as
  // ReadFile does, and never waits for a FIFO's writer. The default takes
  // them from ReadFile, so reads the whole file: for Envs in memory.
  virtual Status ReadFileHead(const std::string& name, size_t limit, std::string* contents) {
    FileInfo info;
    Status status = ReadFile(name, contents, &info);
    if (status.ok() && contents->size() > limit) contents->resize(limit);
    return status;
  }

  // True when `name` is a directory, links followed (Stat's `directory`).
  bool IsDirectory(const std::string& name) {
    const std::optional<FileInfo> info = Stat(name, Links::kFollow);
    return info && info->directory;
  }

  // The name of the file that `name` refers to once every symbolic link is
  // followed. `name` itself when it is no link or cannot be resolved.
  virtual std::string ResolveLinks(const std::string& name) = 0;

  // Sets *directory to the directory `name` (links followed), to be listed.
  // Fails as List would when it cannot be opened (POSIX: "Not a directory"
  // for a file); Windows only names it here, and List fails instead.
  virtual Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) = 0;

  // Makes the renames done in `dir` durable. Fails when the platform reports
  // that they may not be.
  virtual Status SyncDir(const std::string& dir) = 0;
};

// Here, where Env is whole: a unique_ptr<Env> may be reset only then.
inline Status Directory::NewUnitEnv(const std::string& unit, std::unique_ptr<Env>* env) {
  (void)unit;
  env->reset();
  return {};
}

// Sets *env to an Env for the unit `unit` that a walk of the folder `root`
// found as `below` (its path from `root`, '/' between the components). The
// unit's folder is opened first and held: `root` as any name (links
// followed), then each folder of `below` never through a link. In that Env,
// every name in the unit's folder (FolderOf(name) is FolderOf(unit)) is
// read, created, replaced, removed and described relative to the folder
// held, and never through a link: a name swapped for a link after the walk
// listed it is refused ("Is a symbolic link"), not followed. Other names go
// to Env::Default(). Fails when a folder cannot be opened or is a link.
// Where the platform's walk needs no such folder (Windows, whose walk leaves
// out every reparse point), succeeds with *env null: use Env::Default().
Status NewWalkedUnitEnv(const std::string& root, const std::string& below, const std::string& unit,
                        std::unique_ptr<Env>* env);

}  // namespace quorvel
