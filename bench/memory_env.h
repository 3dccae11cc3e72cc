#pragma once

#include <map>
#include <memory>
#include <string>

#include "sort/env.h"

namespace quorvel::bench {

// An Env in memory, so that a benchmark can time a sort run without the file
// system's fixed costs and run it again and again on the same input. Files
// put in are inputs: reads see them as put, and writes never change them.
// What is written (temporary files, then renamed) is kept beside them.
class MemoryEnv final : public Env {
 public:
  // Creates or replaces the input file `name`.
  void Put(const std::string& name, std::string contents);

  bool ReadFile(const std::string& name, std::string* contents) override;
  std::unique_ptr<WritableFile> NewTempFile(const std::string& dir, const std::string& prefix,
                                            unsigned mode, std::string* path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& name) override;
  std::optional<FileInfo> Stat(const std::string& name) override;
  std::string ResolveLinks(const std::string& name) override { return name; }
  void SyncDir(const std::string&) override {}

 private:
  struct File {
    std::shared_ptr<std::string> contents;
    std::uint64_t inode = 0;
  };
  std::map<std::string, File> inputs_;
  std::map<std::string, File> outputs_;
  std::uint64_t next_inode_ = 1;
};

}  // namespace quorvel::bench
