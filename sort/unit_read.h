#pragma once

// A unit's bytes read through the Env, whole, as a run reads them.

#include <memory>
#include <string>

#include "env/env.h"

namespace quorvel {

// The bytes of the unit `name` as read through `env`, with what the open
// file said of itself in *info; with `hold`, read through Env::ReadAndHold,
// its hold in *hold. Throws CannotOpenFile(name) when it cannot be read,
// OpenForWriting(name) when the hold finds another program writing it,
// FileChanged(name) when it grew or shrank while it was read.
std::string ReadUnit(Env& env, const std::string& name, FileInfo* info,
                     std::unique_ptr<FileHold>* hold);

}  // namespace quorvel
