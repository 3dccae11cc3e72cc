// Files replaced atomically: written beside the target, synced, then put in
// its place.
#include "sort/atomic_file.h"

#include <memory>
#include <stdexcept>

#include "sort/error.h"
#include "sort/path_components.h"

namespace quorvel {
// Replaces a file in steps: construction makes a temporary file in the folder of the resolved
// target, Fill writes, syncs and closes it, and Commit puts it in place and syncs the folder. Fill
// and Commit each run at most once, in that order, or throw std::logic_error. While temp_path_ is
// set, the destructor deletes that file, so giving up before Commit leaves the target as it was.
PreparedFile::PreparedFile(Env& env, const std::string& name, const AtomicWrite& how)
    : env_(env),
      name_(name),
      target_(how.follow_links ? env.ResolveLinks(name) : name),
      dir_(FolderOf(target_)),
      mode_(how.mode & 07777),
      unchanged_(how.unchanged),
      hold_(how.hold) {
  Status status = env.NewTempFile(dir_, std::string(kTempFilePrefix), &file_, &temp_path_);
  if (!status.ok()) {
    file_.reset();
    temp_path_.clear();
    throw CannotCreateFile(name, status.reason());
  }
  // With mode 06755, a refused owner but accepted group leaves 02755; both refused leave 0755, so
  // neither bit lends the wrong identity.
  if (how.owner && !file_->SetOwner(*how.owner).ok()) {
    mode_ &= ~04000u;
    if (!file_->SetGroup(how.owner->group).ok()) mode_ &= ~02000u;
  }
  if (how.attributes_of) {
    for (const std::string& unkept : file_->KeepAttributesOf(*how.attributes_of)) {
      if (how.warn) how.warn("Cannot keep " + unkept + " of " + name);
    }
  }
}

PreparedFile::~PreparedFile() { Remove(); }

void PreparedFile::Remove() {
  file_.reset();
  if (!temp_path_.empty()) (void)env_.RemoveFile(temp_path_);
  temp_path_.clear();
}

void PreparedFile::Fill(const std::function<Status(WritableFile&)>& produce) {
  if (filled_ || !file_) throw std::logic_error("PreparedFile::Fill called twice");
  filled_ = true;
  Status status;
  try {
    status = produce(*file_);
    // The mode only now: an unprivileged write clears the setuid and setgid bits.
    if (status.ok()) {
      // Thrown inside the try, so the handler below removes the temporary file first.
      if (Status set = file_->SetMode(mode_); !set.ok())
        throw CannotCreateFile(name_, set.reason());
      status = file_->Sync();
    }
  } catch (...) {
    Remove();
    throw;
  }
  Status closed = file_->Close();
  file_.reset();
  // An earlier failure keeps its own reason; the close counts only after success.
  if (status.ok()) status = closed;
  if (!status.ok()) {
    Remove();
    throw StreamWriteError(status.reason());
  }
}

void PreparedFile::Commit() {
  // A failed Fill has emptied temp_path_, so Commit refuses after it too.
  if (committed_ || !filled_ || temp_path_.empty()) {
    throw std::logic_error("PreparedFile::Commit without a filled file");
  }
  committed_ = true;
  bool replaced = false;
  Status status =
      env_.PutInPlace(temp_path_, target_, unchanged_ ? &*unchanged_ : nullptr, hold_, &replaced);
  temp_path_.clear();  // gone, or holding what must stay
  if (!status.ok()) throw StreamWriteError(status.reason());
  if (!replaced) throw FileChanged(name_);
  if (Status synced = env_.SyncDir(dir_); !synced.ok()) throw StreamWriteError(synced.reason());
}

}  // namespace quorvel
