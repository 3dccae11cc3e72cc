#include "mem_env.h"

namespace quorvel {
namespace {

// Appends to a file of a MemEnv while the Env lives.
class MemWritableFile final : public WritableFile {
 public:
  MemWritableFile(std::shared_ptr<std::map<std::string, MemEnv::File>> files, std::string name)
      : files_(std::move(files)), name_(std::move(name)) {}

  bool Append(std::string_view data) override {
    auto it = files_->find(name_);
    if (it == files_->end()) return false;
    it->second.contents.append(data);
    return true;
  }
  bool Sync() override { return files_->count(name_) == 1; }
  bool Close() override { return true; }

 private:
  std::shared_ptr<std::map<std::string, MemEnv::File>> files_;
  std::string name_;
};

}  // namespace

void MemEnv::SetFile(const std::string& name, std::string contents, unsigned mode) {
  (*files_)[name] = File{std::move(contents), mode, next_inode_++};
}

std::optional<std::string> MemEnv::GetFile(const std::string& name) const {
  auto it = files_->find(name);
  if (it == files_->end()) return std::nullopt;
  return it->second.contents;
}

bool MemEnv::ReadFile(const std::string& name, std::string* contents) {
  auto it = files_->find(name);
  if (it == files_->end()) return false;
  *contents = it->second.contents;
  return true;
}

std::unique_ptr<WritableFile> MemEnv::NewTempFile(const std::string& dir, const std::string& prefix,
                                                  unsigned mode, std::string* path) {
  std::string name;
  do {
    name = dir + "/" + prefix + std::to_string(next_temp_++);
  } while (files_->count(name) != 0);
  SetFile(name, {}, mode);
  *path = name;
  return std::make_unique<MemWritableFile>(files_, name);
}

bool MemEnv::RenameFile(const std::string& from, const std::string& to) {
  auto it = files_->find(from);
  if (it == files_->end()) return false;
  File file = std::move(it->second);
  files_->erase(it);
  (*files_)[to] = std::move(file);
  return true;
}

bool MemEnv::RemoveFile(const std::string& name) { return files_->erase(name) == 1; }

std::optional<FileInfo> MemEnv::Stat(const std::string& name) {
  auto it = files_->find(name);
  if (it == files_->end()) return std::nullopt;
  FileInfo info;
  info.inode = it->second.inode;
  info.mode = it->second.mode;
  info.regular = true;
  return info;
}

}  // namespace quorvel
