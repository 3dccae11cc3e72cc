#pragma once

#include <map>
#include <memory>
#include <string>

#include "env.h"

namespace quorvel {

// An Env whose files live in memory: a flat map from name to contents, with
// no directories and no links. For tests and fuzzing.
class MemEnv final : public Env {
 public:
  // Creates or replaces the file `name`.
  void SetFile(const std::string& name, std::string contents, unsigned mode = 0644);
  // The contents of `name`, or nothing when there is no such file.
  std::optional<std::string> GetFile(const std::string& name) const;
  // The number of files.
  size_t FileCount() const { return files_->size(); }

  bool ReadFile(const std::string& name, std::string* contents) override;
  std::unique_ptr<WritableFile> NewTempFile(const std::string& dir, const std::string& prefix,
                                            unsigned mode, std::string* path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& name) override;
  std::optional<FileInfo> Stat(const std::string& name) override;
  std::string ResolveLinks(const std::string& name) override { return name; }
  void SyncDir(const std::string&) override {}

  struct File {
    std::string contents;
    unsigned mode = 0644;
    std::uint64_t inode = 0;
  };

 private:
  std::shared_ptr<std::map<std::string, File>> files_ =
      std::make_shared<std::map<std::string, File>>();
  std::uint64_t next_inode_ = 1;
  std::uint64_t next_temp_ = 0;
};

}  // namespace quorvel
