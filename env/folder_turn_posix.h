#pragma once

// Turns of the writing runs in one folder (POSIX): one process at a time
// holds a folder from its read of a unit until the unit is replaced, and in
// it one run at a time a unit.

#include <string>

namespace quorvel {

// Waits until no other process has the turn of the folder `folder` (opened
// relative to the directory handle `at`, links followed), and no other
// thread of this one has it for the unit `unit` (its name in the folder),
// and takes it: an exclusive flock on a handle of the folder, which no
// replace or exchange in the folder ends and which leaves no file behind,
// shared by the threads of this process that hold the folder's turn at
// once, each for another unit. Returns the turn, to be given up with
// GiveUpFolderTurn; -1 where the folder cannot be opened or locked (a file
// system without flock) or the turn does not come within 30 s (a holder
// that never lets go): the run goes on without.
int TakeFolderTurn(int at, const char* folder, const std::string& unit);

// Gives up `turn`, taken by TakeFolderTurn; the folder's flock goes with
// the last of this process's turns on it. Nothing for -1.
void GiveUpFolderTurn(int turn);

}  // namespace quorvel
