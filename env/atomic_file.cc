// Files replaced atomically: written beside the target, synced, then put in
// its place.
#include "env/atomic_file.h"

#include <memory>
#include <utility>

#include "env/error.h"
#include "env/path_components.h"

namespace quorvel {

TempFile::TempFile(Env& files, const std::string& target_name, const AtomicWrite& how)
    : env(&files),
      name(target_name),
      target(how.follow_links ? files.ResolveLinks(target_name) : target_name),
      dir(FolderOf(target)),
      mode(how.mode & 07777),
      unchanged(how.unchanged),
      hold(how.hold),
      attributes_of(how.attributes_of) {}

TempFile::TempFile(TempFile&& other) noexcept
    : env(other.env),
      name(std::move(other.name)),
      target(std::move(other.target)),
      dir(std::move(other.dir)),
      mode(other.mode),
      unchanged(std::move(other.unchanged)),
      hold(other.hold),
      attributes_of(std::move(other.attributes_of)),
      path(std::exchange(other.path, {})) {}

void TempFile::Remove() {
  if (!path.empty()) (void)env->RemoveFile(path);
  path.clear();
}

PreparedFile::PreparedFile(Env& env, const std::string& name, const AtomicWrite& how)
    : temp_(env, name, how) {
  Status status = env.NewTempFile(temp_.dir, std::string(kTempFilePrefix), &file_, &temp_.path);
  if (!status.ok()) {
    file_.reset();
    temp_.path.clear();
    throw CannotCreateFile(name, status.reason());
  }
  if (how.owner && !file_->SetOwner(*how.owner).ok()) {
    temp_.mode &= ~04000u;
    if (!file_->SetGroup(how.owner->group).ok()) temp_.mode &= ~02000u;
  }
  if (how.attributes_of) {
    for (const std::string& unkept : file_->KeepAttributesOf(*how.attributes_of)) {
      if (how.warn) how.warn(CannotKeep(unkept, name));
    }
  }
}

FilledFile PreparedFile::Fill(const std::function<Status(WritableFile&)>& produce) && {
  // Whatever happens, the open file and this go: closed before the
  // temporary file is removed or handed on.
  TempFile temp = std::move(temp_);
  std::unique_ptr<WritableFile> file = std::move(file_);
  Status status;
  try {
    status = produce(*file);
    // The mode only now: an unprivileged write clears the setuid and setgid bits.
    if (status.ok()) {
      if (Status set = file->SetMode(temp.mode); !set.ok())
        throw CannotCreateFile(temp.name, set.reason());
      // Fail closed: an ACL not kept must not let anyone read or write more.
      if (temp.attributes_of && file->GrantsMoreThan(*temp.attributes_of)) {
        // The unit gone, or swapped for a link, cannot be compared with.
        const std::optional<FileInfo> source = temp.env->Stat(*temp.attributes_of, Links::kFollow);
        if (!source || !source->regular) throw FileChanged(*temp.attributes_of);
        throw WouldWidenAccess(temp.name);
      }
      status = file->Sync();
    }
  } catch (...) {
    file.reset();
    throw;
  }
  Status closed = file->Close();
  file.reset();
  if (status.ok()) status = closed;
  if (!status.ok()) throw StreamWriteError(status.reason());
  return FilledFile(std::move(temp));
}

void FilledFile::Commit() && {
  TempFile temp = std::move(temp_);
  bool replaced = false;
  Status status = temp.env->PutInPlace(
      temp.path, temp.target, temp.unchanged ? &*temp.unchanged : nullptr, temp.hold, &replaced);
  temp.path.clear();  // gone, or holding what must stay
  if (!status.ok()) throw StreamWriteError(status.reason());
  if (!replaced) throw FileChanged(temp.name);
  if (Status synced = temp.env->SyncDir(temp.dir); !synced.ok()) {
    throw StreamWriteError(synced.reason());
  }
}

}  // namespace quorvel
