#pragma once

// Turns of the writing runs in one folder (POSIX): one run at a time holds
// a folder from its read of a unit until the unit is replaced.

namespace quorvel {

// Waits until no other holder has the turn of the folder `folder` (opened
// relative to the directory handle `at`, links followed) and takes it: an
// exclusive flock on a handle of its own, which no replace or exchange in
// the folder ends and which leaves no file behind. Two handles exclude each
// other in one process too, so threads take turns as processes do. Returns
// the handle, to be closed to give the turn up; -1 where the folder cannot
// be opened or locked (a file system without flock) or the turn does not
// come within 30 s (a holder that never lets go): the run goes on without.
int TakeFolderTurn(int at, const char* folder);

}  // namespace quorvel
