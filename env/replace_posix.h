#pragma once

// The steps that put a new file in the place of an old one (POSIX). Each
// takes a name as a directory handle and a name in it: AT_FDCWD and a path,
// or, for a walk that must not follow a link swapped in, the handle of the
// directory it listed and the entry's name.

#include <functional>
#include <string>

#include "env/env.h"

namespace quorvel {

// A name relative to a directory handle, as the *at() calls take it.
struct NameAt {
  int dir;           // AT_FDCWD, or an open directory
  const char* name;  // relative to `dir` (or absolute)
};

// How ExchangeAndCheck ended.
enum class Exchange {
  kReplaced,     // `to` holds the new file; `from` the one that was read
  kPutBack,      // `to` is as another program left it; `from` the new file
  kUnsupported,  // nothing done: no exchange on this system or file system
  kFailed,       // nothing done: the exchange failed (errno says why)
  kStranded,     // `from` holds another program's save that could not be put back
};

// Exchanges `from` (the new file) and `to` in one step (renameat2 with
// RENAME_EXCHANGE). When what came out is not `expected` as it was read
// (Unchanged) or `intact` says it may have been written, exchanges back,
// again while another program's replace came in between, so that the
// newest save ends at `to`. Sets errno for kFailed and kStranded.
Exchange ExchangeAndCheck(NameAt from, NameAt to, const FileInfo& expected,
                          const std::function<bool()>& intact);

// Writes what `from` holds over `to` in place, for a `to` that may be
// written but not replaced (another user's file in a sticky folder). Links at
// `to` are not followed. With `expected`, first checks that `to` is still
// that file (Unchanged) and sets *changed, writing nothing, when not.
// `to` as read is first copied to a new file beside it (kTempFilePrefix and
// six characters) and synced with its folder; then `to` is cut to nothing,
// so a copy-on-write file system frees its blocks before the new text needs
// them, written and synced. A failure writes the copy back. Returns 0, or an
// errno with `to` as it was; when even the copy could not be written back,
// `to` is torn, the copy stays and *kept is its name (relative to to.dir).
// Registers nothing for removal on a signal: the copy outlives any end of the
// process that could leave `to` torn, which is why the caller blocks the
// signals it can (InterruptsBlocked) around the call.
int RewriteInPlace(NameAt from, NameAt to, const FileInfo* expected, bool* changed,
                   std::string* kept);

}  // namespace quorvel
