#pragma once

#include <functional>
#include <string>

#include "env.h"

namespace quorvel {

// Writes what `produce` appends to a file as the new contents of `name`, so
// that the file either keeps its old contents or holds all the new ones.
//
// When `name` is a symbolic link, the file it points to is rewritten and the
// link stays. The data goes to a new temporary file beside that file, created
// exclusively with permission bits `mode`; it is synced and renamed over the
// target. On failure the temporary file is removed and this throws
// CannotCreateFile(name) when the temporary file cannot be created, or
// StreamWriteError() when `produce` (returning false), sync, close or rename
// fails.
void WriteFileAtomically(Env& env, const std::string& name, unsigned mode,
                         const std::function<bool(WritableFile&)>& produce);

}  // namespace quorvel
