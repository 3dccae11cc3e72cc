/*
 * Keeps files in two maps: inputs_, which the shown code fills through Put, and outputs_, where
 * temporary files are made, renamed and removed. Reads look only at inputs_, so a run that ends by
 * renaming over its input leaves that input as it was for the next run. One inode counter serves
 * both maps.
 */
#include "memory_env.h"

namespace quorvel::bench {
namespace {

// Shares its buffer with the entry in outputs_, so appended data shows up there at once and the
// writer stays valid after a rename.
class MemoryFile final : public WritableFile {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> contents) : contents_(std::move(contents)) {}
  bool Append(std::string_view data) override {
    contents_->append(data);
    return true;
  }
  bool Sync() override { return true; }
  bool Close() override { return true; }

 private:
  std::shared_ptr<std::string> contents_;
};

}  // namespace

void MemoryEnv::Put(const std::string& name, std::string contents) {
  inputs_[name] = {std::make_shared<std::string>(std::move(contents)), next_inode_++};
}

bool MemoryEnv::ReadFile(const std::string& name, std::string* contents) {
  auto it = inputs_.find(name);
  if (it == inputs_.end()) return false;
  *contents = *it->second.contents;
  return true;
}

std::unique_ptr<WritableFile> MemoryEnv::NewTempFile(const std::string& dir,
                                                     const std::string& prefix, unsigned,
                                                     std::string* path) {
  *path = dir + "/" + prefix + std::to_string(next_inode_);
  // The path ends in the number that becomes the file's inode: with next_inode_ at 7, prefix "t"
  // gives "t7", and the next file gets 8.
  File& file = outputs_[*path];
  file = {std::make_shared<std::string>(), next_inode_++};
  return std::make_unique<MemoryFile>(file.contents);
}

bool MemoryEnv::RenameFile(const std::string& from, const std::string& to) {
  auto it = outputs_.find(from);
  if (it == outputs_.end()) return false;
  // Taken out before the insert, so that renaming a file to its own name keeps it.
  File file = std::move(it->second);
  outputs_.erase(it);
  outputs_[to] = std::move(file);
  return true;
}

bool MemoryEnv::RemoveFile(const std::string& name) { return outputs_.erase(name) == 1; }

std::optional<FileInfo> MemoryEnv::Stat(const std::string& name) {
  // An input hides an output of the same name, so its inode stays the same after a rename over it.
  const File* file = nullptr;
  if (auto in = inputs_.find(name); in != inputs_.end()) {
    file = &in->second;
  } else if (auto out = outputs_.find(name); out != outputs_.end()) {
    file = &out->second;
  } else {
    return std::nullopt;
  }
  FileInfo info;
  info.inode = file->inode;
  info.mode = 0644;
  info.regular = true;
  return info;
}

}  // namespace quorvel::bench
