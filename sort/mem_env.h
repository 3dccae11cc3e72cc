#pragma once

// An Env whose files live in memory, for tests and fuzzing.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sort/env.h"

namespace quorvel {

// An Env whose files live in memory: a flat map from name to contents, with
// no directories and no links. Every change of a file's contents moves its
// modification time on; the owner is whatever was last set. For tests and
// fuzzing. Safe to use from several threads at once.
class MemEnv final : public Env {
 public:
  // Creates or replaces the file `name`, as a new file (a new inode).
  void SetFile(const std::string& name, std::string contents, unsigned mode = 0644);
  // The contents of `name`, or nothing when there is no such file.
  std::optional<std::string> GetFile(const std::string& name) const;
  // The number of files.
  size_t FileCount() const;

  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override;
  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override;
  Status RenameFile(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& name) override;
  std::optional<FileInfo> Stat(const std::string& name, Links links) override;
  std::string ResolveLinks(const std::string& name) override { return name; }
  Status SyncDir(const std::string&) override { return {}; }

  // One file.
  struct File {
    std::string contents;
    unsigned mode = 0644;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;
    FileOwner owner;
  };
  // Every file, and the counters that number inodes and changes.
  struct State {
    std::mutex mutex;  // guards the rest
    std::map<std::string, File> files;
    std::uint64_t next_inode = 1;
    std::int64_t clock = 1;
  };

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::uint64_t next_temp_ = 0;
};

}  // namespace quorvel
