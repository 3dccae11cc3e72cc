#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// True when `name` ends in .pas, .pp or .dpr, in any letter case.
bool HasUnitExtension(const std::string& name);

// Called for a directory that cannot be read, with the system's error number.
using DirectoryError = std::function<void(const std::string& directory, int error)>;

// The units below `directory`, walked in depth: the regular files with a unit
// extension, each directory's entries in the byte order of their names, a
// subdirectory's units where its name falls. Hidden entries (names starting
// with "."), directories named __history, __recovery or backup (in any letter
// case), and symbolic links of any kind are left out, as is every entry whose
// name or path (`directory` joined with the names below it) fnmatch(3)
// matches one of `excludes`. A directory that cannot be read is reported to
// `on_error` and left out; the walk goes on.
std::vector<std::string> FindUnits(const std::string& directory,
                                   const std::vector<std::string>& excludes,
                                   const DirectoryError& on_error);

}  // namespace quorvel
