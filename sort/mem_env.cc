// An Env whose files live in memory.
#include "sort/mem_env.h"

#include <cerrno>

namespace quorvel {
namespace {

Status NotFound() { return Status::Failure({ENOENT, "No such file or directory"}); }

// Needs the state's mutex held. The modification time here is a count of changes, not nanoseconds,
// so it tells only which change came later; device, links and symlink keep the defaults of
// FileInfo.
FileInfo Describe(const MemEnv::File& file) {
  FileInfo info;
  info.inode = file.inode;
  info.size = file.contents.size();
  info.modified_ns = file.modified;
  info.mode = file.mode;
  info.owner = file.owner;
  info.regular = true;
  // Only the owner's write bit counts: 0644 gives writable, 0444 does not.
  info.writable = (file.mode & 0200) != 0;
  return info;
}

// Appends to a file of a MemEnv while the Env lives.
class MemWritableFile final : public WritableFile {
 public:
  MemWritableFile(std::shared_ptr<MemEnv::State> state, std::string name)
      : state_(std::move(state)), name_(std::move(name)) {}

  Status Append(std::string_view data) override {
    std::lock_guard lock(state_->mutex);
    // Looked up by name on each call, as the handle holds no pointer into the map: once the file
    // is renamed or removed, the old name gives NotFound, unless another file has taken it since.
    MemEnv::File* file = Find();
    if (file == nullptr) return NotFound();
    file->contents.append(data);
    file->modified = state_->clock++;
    return {};
  }
  Status Sync() override {
    std::lock_guard lock(state_->mutex);
    return Find() != nullptr ? Status() : NotFound();
  }
  Status Close() override { return {}; }
  Status SetMode(unsigned mode) override {
    std::lock_guard lock(state_->mutex);
    MemEnv::File* file = Find();
    if (file == nullptr) return NotFound();
    // Keeps the permission, set-ID and sticky bits. The modification count stays, as the contents
    // do not change.
    file->mode = mode & 07777;
    return {};
  }
  Status SetOwner(const FileOwner& owner) override {
    std::lock_guard lock(state_->mutex);
    MemEnv::File* file = Find();
    if (file == nullptr) return NotFound();
    file->owner = owner;
    return {};
  }

 private:
  MemEnv::File* Find() {
    auto it = state_->files.find(name_);
    return it == state_->files.end() ? nullptr : &it->second;
  }

  // Shared ownership: the state and its mutex stay alive as long as a handle does.
  std::shared_ptr<MemEnv::State> state_;
  std::string name_;
};

// Creates or replaces the file `name` in `state`, as a new file.
void Put(MemEnv::State& state, const std::string& name, std::string contents, unsigned mode) {
  // Needs the mutex held. Replacing a file also resets its owner and gives it a new inode, so
  // comparing inodes shows the replacement.
  state.files[name] =
      MemEnv::File{std::move(contents), mode, state.next_inode++, state.clock++, FileOwner{}};
}

}  // namespace

void MemEnv::SetFile(const std::string& name, std::string contents, unsigned mode) {
  std::lock_guard lock(state_->mutex);
  Put(*state_, name, std::move(contents), mode);
}

size_t MemEnv::FileCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->files.size();
}

std::optional<std::string> MemEnv::GetFile(const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->files.find(name);
  if (it == state_->files.end()) return std::nullopt;
  return it->second.contents;
}

// Contents and info are taken under one lock, so they describe the same moment; a missing file
// leaves both outputs untouched.
Status MemEnv::ReadFile(const std::string& name, std::string* contents, FileInfo* info) {
  std::lock_guard lock(state_->mutex);
  auto it = state_->files.find(name);
  if (it == state_->files.end()) return NotFound();
  *contents = it->second.contents;
  *info = Describe(it->second);
  return {};
}

Status MemEnv::NewTempFile(const std::string& dir, const std::string& prefix,
                           std::unique_ptr<WritableFile>* file, std::string* path) {
  std::lock_guard lock(state_->mutex);
  std::string name;
  // Skips names in use: in a fresh MemEnv that holds d/t0, dir d and prefix t give d/t1. The mutex
  // guards next_temp_ as well.
  do {
    name = dir + "/" + prefix + std::to_string(next_temp_++);
  } while (state_->files.count(name) != 0);
  Put(*state_, name, {}, 0600);
  *path = name;
  *file = std::make_unique<MemWritableFile>(state_, name);
  return {};
}

Status MemEnv::RenameFile(const std::string& from, const std::string& to) {
  std::lock_guard lock(state_->mutex);
  auto it = state_->files.find(from);
  if (it == state_->files.end()) return NotFound();
  // Moved out and erased before the insertion, so that renaming a file to its own name keeps it.
  // The file keeps its inode and modification count, and replaces whatever had the new name.
  File file = std::move(it->second);
  state_->files.erase(it);
  state_->files[to] = std::move(file);
  return {};
}

Status MemEnv::RemoveFile(const std::string& name) {
  std::lock_guard lock(state_->mutex);
  return state_->files.erase(name) == 1 ? Status() : NotFound();
}

std::optional<FileInfo> MemEnv::Stat(const std::string& name, Links) {
  std::lock_guard lock(state_->mutex);
  auto it = state_->files.find(name);
  if (it == state_->files.end()) return std::nullopt;
  return Describe(it->second);
}

}  // namespace quorvel
