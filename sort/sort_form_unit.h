#pragma once

// SortFormUnit, which sorts a form unit's declarations in place.

#include <string>

#include "sort/sort_options.h"

namespace quorvel {

// Sorts the component declarations of the Delphi form unit `FileName`.
//
// Reads the unit, finds its declaration block (see FindDeclarationBlock),
// sorts the block's lines without regard to case (see LineOrder), writes the
// unit as read to BackupName(FileName), then writes the unit with the sorted
// block in place. Both files get CR LF line ends and the unit's permission
// bits, owner and group (see UnitWriter::Write); each is replaced atomically.
// Returns true when it did so, and false, writing nothing, when the unit has
// no usable block.
//
// Throws Error with the message to show (and the system's reason, if any):
// CannotOpenFile, FileChanged, BlockRefused (sorting would break the unit),
// TextAfterEndOfFileMark (only where line ends are not kept), LineTooLongToSort,
// CannotBackUpOntoItself, CannotCreateFile (a read-only unit) or
// HasOtherHardLinks before anything is written; CannotCreateFile or
// StreamWriteError from a write, which leaves that write's target as it was
// (so a failed write of the unit leaves a complete backup beside it);
// FileChanged when the unit changed while it was being sorted, which leaves
// it as it is beside the new backup.
bool SortFormUnit(const std::string& FileName, const SortOptions& options = {});

}  // namespace quorvel
