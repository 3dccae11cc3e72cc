#pragma once

// Temporary files removed by Ctrl-C and the like (Windows only).

#include <functional>
#include <string>

namespace quorvel {

// Temporary files that an interruption must not leave behind (Windows only).
//
// While a file is registered, Ctrl-C, Ctrl-Break and closing the console
// first remove every registered file, then end the process as they would
// have. Registering, unregistering and the step that makes a file permanent
// are serialised with that removal, so a file is never removed after it took
// the target's place.

// Runs `create`, which makes a temporary file and returns its UTF-16 name
// (empty on failure), and registers that name before an interruption can
// remove anything.
std::wstring CreateRegisteredTempFile(const std::function<std::wstring()>& create);

// Runs `finish` (a rename or removal of the registered `path`) and, when it
// succeeds, unregisters `path`; an interruption waits for both. Returns what
// `finish` returns.
bool FinishRegisteredTempFile(const std::wstring& path, const std::function<bool()>& finish);

}  // namespace quorvel
