// The Env of WebAssembly, where a page has no files: units are sorted from
// memory (SortRun from a buffer), so every file operation fails, as for a
// name that is not there.
#include <cerrno>
#include <memory>

#include "env/env.h"

namespace quorvel {
namespace {

Status NoFile() { return Status::Failure({ENOENT, "No such file or directory"}); }

class NoFilesEnv final : public Env {
 public:
  Status ReadFile(const std::string&, std::string*, FileInfo*) override { return NoFile(); }
  Status NewTempFile(const std::string&, const std::string&, std::unique_ptr<WritableFile>*,
                     std::string*) override {
    return NoFile();
  }
  Status RenameFile(const std::string&, const std::string&) override { return NoFile(); }
  Status RemoveFile(const std::string&) override { return NoFile(); }
  std::optional<FileInfo> Stat(const std::string&, Links) override { return std::nullopt; }
  std::string ResolveLinks(const std::string& name) override { return name; }
  Status OpenDirectory(const std::string&, std::unique_ptr<Directory>*) override {
    return NoFile();
  }
  Status SyncDir(const std::string&) override { return NoFile(); }
};

}  // namespace

Env* Env::Default() {
  static NoFilesEnv* env = new NoFilesEnv;
  return env;
}

}  // namespace quorvel
