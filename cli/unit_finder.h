#pragma once

// The units a directory walk finds, and the globs that exclude some.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "env/env.h"
#include "env/path_components.h"

namespace quorvel {

// True when `name` ends in .pas, .pp or .dpr, in any letter case.
bool HasUnitExtension(const std::string& name);

// True when `text` matches the shell wildcard `glob`: fnmatch(3) without
// flags (a "*" also matches a "/"); on Windows PathMatchSpecW, with "/" and
// "\" alike.
bool GlobMatches(const std::string& glob, const std::string& text);

// `glob` of --exclude or a project file as a walk matches it: without the
// leading "./" and trailing "/" (on Windows ".\\" and "\\" too) that name
// the same folder, as a shell's completion writes it.
std::string ExcludeGlob(std::string_view glob);

// A unit a walk found: its name as printed (the directory walked joined with
// the names below it), and its path from the directory walked.
struct WalkedUnit {
  std::string path;
  std::string below;  // components separated by "/" (Windows: "\")
  // Every entry of the unit's folder as the walk listed it, in the order
  // SortForFormFiles gives, shared by the folder's units.
  std::shared_ptr<const std::vector<DirectoryEntry>> folder_entries;
  // The unit's folder as the walk holds it open; valid only while the unit
  // is handed on, and null from FindUnits.
  Directory* folder = nullptr;
};

// Called for a directory that cannot be read, with the system's reason.
using DirectoryError = std::function<void(const std::string& directory, const std::string& reason)>;

// Asked of each entry a walk takes: true leaves it out, and all below it.
// `below` is its path from the directory walked, `path` its name as printed.
using ExcludeTest = std::function<bool(const std::string& below, const std::string& path)>;

// The units below `directory` in `env`, walked in depth: the regular files
// with a unit extension, each directory's entries in the byte order of their
// names, a subdirectory's units where its name falls. Hidden entries (names
// starting with "."), directories named __history, __recovery or backup (in
// any letter case), symbolic links of any kind, entries of other kinds, and
// every entry `exclude` refuses are left out. `directory` is opened as any
// name (links followed), each directory below it through the one above it,
// never through a link (see Directory). A directory that cannot be read is
// reported to `on_error` and left out; the walk goes on. Names are joined as
// `style` separates them. Holds one directory open for each level it is down.
std::vector<WalkedUnit> FindUnits(Env& env, const std::string& directory,
                                  const ExcludeTest& exclude, const DirectoryError& on_error,
                                  PathStyle style = kNativePathStyle);

// Called for each unit a walk finds, as it finds it.
using UnitFound = std::function<void(const WalkedUnit& unit)>;

// Called with each directory a walk lists, its name as printed, before any
// of its entries is asked of `exclude`: every entry as listed, and whether
// it was opened from the directory above it (false for the one walked).
using FolderListed = std::function<void(const std::string& path,
                                        const std::vector<DirectoryEntry>& entries, bool below)>;

// FindUnits, handing each unit to `on_unit` as it is found: units and
// directories that cannot be read reach `on_unit` and `on_error` in the
// walk's order; each directory listed reaches `on_listed`, where given.
// With `list_ahead`, the directories are opened and listed on a thread of
// their own ahead of the walk, each before its turn, as many as 64 at a
// time (the Env's directories must allow that); the callbacks still run on
// the calling thread, in the same order.
void WalkUnits(Env& env, const std::string& directory, const ExcludeTest& exclude,
               const UnitFound& on_unit, const DirectoryError& on_error,
               PathStyle style = kNativePathStyle, const FolderListed& on_listed = nullptr,
               bool list_ahead = false);

}  // namespace quorvel
