// What every Env shares: the replace that checks, then renames.
#include "env/env.h"

namespace quorvel {

Status Env::PutInPlace(const std::string& from, const std::string& to, const FileInfo* expected,
                       FileHold* hold, bool* replaced) {
  *replaced = false;
  if (expected) {
    // A link put at `to` since the read is described itself, so its own inode fails Unchanged.
    std::optional<FileInfo> now = Stat(to, Links::kNoFollow);
    if (!now || !Unchanged(*now, *expected) || (hold && !hold->Intact())) {
      (void)RemoveFile(from);
      // An OK status with *replaced still false means the target changed; FilledFile::Commit then
      // throws FileChanged.
      return {};
    }
  }
  if (hold) hold->Release();
  if (Status status = RenameFile(from, to); !status.ok()) {
    (void)RemoveFile(from);
    return status;
  }
  *replaced = true;
  return {};
}

}  // namespace quorvel
