#include "atomic_file.h"

#include <memory>

#include "error.h"
#include "path_components.h"

namespace quorvel {
namespace {

// A temporary file: closed, then removed, when it goes, unless renamed.
class TempFile {
 public:
  explicit TempFile(Env& env) : env_(env) {}
  ~TempFile() {
    file_.reset();
    if (!path_.empty() && !renamed_) (void)env_.RemoveFile(path_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  Status Create(const std::string& dir) {
    return env_.NewTempFile(dir, std::string(kTempFilePrefix), &file_, &path_);
  }
  WritableFile& file() { return *file_; }
  // Closes the file; it must not be used afterwards.
  Status Close() {
    Status status = file_->Close();
    file_.reset();
    return status;
  }
  Status RenameTo(const std::string& target) {
    Status status = env_.RenameFile(path_, target);
    renamed_ = status.ok();
    return status;
  }

 private:
  Env& env_;
  std::unique_ptr<WritableFile> file_;
  std::string path_;
  bool renamed_ = false;
};

}  // namespace

void WriteFileAtomically(Env& env, const std::string& name, const AtomicWrite& how,
                         const std::function<Status(WritableFile&)>& produce) {
  const std::string target = how.follow_links ? env.ResolveLinks(name) : name;
  const std::string dir = FolderOf(target);

  TempFile temp(env);
  Status status = temp.Create(dir);
  if (!status.ok()) throw CannotCreateFile(name, status.reason());
  unsigned mode = how.mode & 07777;
  if (how.owner && !temp.file().SetOwner(*how.owner).ok()) mode &= ~06000u;

  status = produce(temp.file());
  // The mode only now: an unprivileged write clears the setuid and setgid bits.
  if (status.ok()) {
    if (Status set = temp.file().SetMode(mode); !set.ok()) {
      throw CannotCreateFile(name, set.reason());
    }
    status = temp.file().Sync();
  }
  Status closed = temp.Close();
  if (status.ok()) status = closed;
  if (!status.ok()) throw StreamWriteError(status.reason());

  if (how.unchanged) {
    std::optional<FileInfo> now = env.Stat(target, Links::kNoFollow);
    if (!now || !SameVersion(*now, *how.unchanged)) throw FileChanged(name);
  }
  if (status = temp.RenameTo(target); !status.ok()) throw StreamWriteError(status.reason());
  if (status = env.SyncDir(dir); !status.ok()) throw StreamWriteError(status.reason());
}

}  // namespace quorvel
