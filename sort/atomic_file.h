#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "env.h"

namespace quorvel {

// Every temporary file begins with this, followed by six random characters.
// Only SIGKILL or a crash of the system can leave one behind.
inline constexpr std::string_view kTempFilePrefix = ".quorvel-";

// How WriteFileAtomically treats its target.
struct AtomicWrite {
  // true: a symbolic link at the name is kept and the file it points to is
  // rewritten. false: a link at the name is replaced, its target untouched.
  bool follow_links = false;
  // The new file's permission bits.
  unsigned mode = 0644;
  // The new file's owner and group. Where the process may not set them, the
  // file gets the process's own, and mode loses its setuid and setgid bits.
  std::optional<FileOwner> owner;
  // When set, the target must still be this file, in this version (see
  // SameVersion), just before the rename; otherwise nothing is replaced.
  std::optional<FileInfo> unchanged;
};

// Writes what `produce` appends to a file as the new contents of `name`, so
// that the file either keeps its old contents or holds all the new ones.
//
// The data goes to a new temporary file beside the target (kTempFilePrefix),
// created exclusively; it is synced and renamed over the target, and the
// folder is synced. On every way out but the rename, the temporary file is
// removed. Throws CannotCreateFile(name) when the temporary file cannot be
// made or given its mode; FileChanged(name) when `how.unchanged` no longer holds;
// StreamWriteError() when `produce`, sync, close, the rename or the folder's
// sync fails (after a failed folder sync the file is replaced, but perhaps
// not durably). Each carries the system's reason. What `produce` throws
// passes through.
void WriteFileAtomically(Env& env, const std::string& name, const AtomicWrite& how,
                         const std::function<Status(WritableFile&)>& produce);

}  // namespace quorvel
