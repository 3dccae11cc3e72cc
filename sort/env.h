#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// A file open for writing. Every call reports success; after a failure the
// file's contents are unspecified and the caller gives it up.
class WritableFile {
 public:
  virtual ~WritableFile() = default;

  // Appends data to the file.
  virtual bool Append(std::string_view data) = 0;
  // Flushes what was appended and makes it durable on the storage device.
  virtual bool Sync() = 0;
  // Closes the file. Called once; the destructor closes a file not closed.
  virtual bool Close() = 0;
};

// What Stat tells of a file.
struct FileInfo {
  std::uint64_t device = 0;  // with inode, names the file on this machine
  std::uint64_t inode = 0;
  unsigned mode = 0;  // permission bits (07777)
  bool regular = false;
};

// All file access of the core goes through an Env, so that tests can make a
// single operation fail and check that nothing was lost.
class Env {
 public:
  virtual ~Env() = default;

  // The Env of the real file system. Never deleted.
  static Env* Default();

  // Replaces *contents with the whole of the regular file `name`. Returns
  // false when the file cannot be opened or read, or is not a regular file (a
  // directory, FIFO or device); it never waits for a FIFO's writer.
  virtual bool ReadFile(const std::string& name, std::string* contents) = 0;

  // Creates a new empty file in `dir` whose name begins with `prefix`,
  // exclusively (an existing file or link of that name is never opened), with
  // permission bits `mode`. On success sets *path; on failure returns null.
  virtual std::unique_ptr<WritableFile> NewTempFile(const std::string& dir,
                                                    const std::string& prefix, unsigned mode,
                                                    std::string* path) = 0;

  // Renames `from` over `to` in one step, replacing any file `to` names.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;

  // Removes the file `name`.
  virtual bool RemoveFile(const std::string& name) = 0;

  // Describes the file `name` refers to, symbolic links followed; nothing
  // when no such file exists.
  virtual std::optional<FileInfo> Stat(const std::string& name) = 0;

  // The name of the file that `name` refers to once every symbolic link is
  // followed. `name` itself when it is no link or cannot be resolved.
  virtual std::string ResolveLinks(const std::string& name) = 0;

  // Makes a rename in `dir` durable, as far as the platform allows.
  virtual void SyncDir(const std::string& dir) = 0;
};

}  // namespace quorvel
