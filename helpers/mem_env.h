#pragma once

// An Env whose files live in memory, for tests and fuzzing.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "env/env.h"

namespace quorvel {

// An Env whose files live in memory: a map from name to contents, with
// directories made by the names ('/' between components: "a/b/U.pas" makes
// "a" and "a/b"), symbolic links, and entries of other kinds. Every change of a
// file's contents moves its modification time on; the owner is whatever was
// last set. For tests and fuzzing. Safe to use from several threads at once.
class MemEnv final : public Env {
 public:
  // Creates or replaces the file `name`, as a new file (a new inode).
  void SetFile(const std::string& name, std::string contents, unsigned mode = 0644);
  // The contents of `name`, or nothing when there is no such file.
  std::optional<std::string> GetFile(const std::string& name) const;
  // The number of files.
  size_t FileCount() const;
  // Makes the directory `name`, empty until something is put in it.
  void MakeDirectory(const std::string& name);
  // Makes `name` a symbolic link to `target`, a name in this Env (not one
  // relative to the link's directory). Stat with kFollow, ReadFile and
  // Env::OpenDirectory follow it, a link to a link too; a directory's
  // OpenDirectory refuses it.
  void SetLink(const std::string& name, std::string target);
  // Makes `name` an entry that is no file, directory or link, as a FIFO.
  void SetOther(const std::string& name);
  // Makes the directory `name` fail to be listed, as one without read
  // permission ("Permission denied"); it still opens, as on Windows.
  void MakeUnreadable(const std::string& name);

  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override;
  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override;
  Status RenameFile(const std::string& from, const std::string& to) override;
  Status RemoveFile(const std::string& name) override;
  std::optional<FileInfo> Stat(const std::string& name, Links links) override;
  std::string ResolveLinks(const std::string& name) override { return name; }
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override;
  Status SyncDir(const std::string&) override { return {}; }

  // One file.
  struct File {
    std::string contents;
    unsigned mode = 0644;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;
    FileOwner owner;
  };
  // Every file and entry, and the counters that number inodes and changes.
  struct State {
    std::mutex mutex;  // guards the rest
    std::map<std::string, File> files;
    std::set<std::string> directories;         // those made; a file's directories exist without
    std::map<std::string, std::string> links;  // by name, to their targets
    std::set<std::string> others;
    std::set<std::string> unreadable;  // directories
    std::uint64_t next_inode = 1;
    std::int64_t clock = 1;
  };

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::uint64_t next_temp_ = 0;
};

}  // namespace quorvel
