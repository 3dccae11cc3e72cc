// The directory walk, over the Env's listings, and the file name extensions
// of units.
#include "cli/unit_finder.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "pascal/ascii_text.h"
#include "pascal/form_file.h"

namespace quorvel {
namespace {

// Directories that tools fill with copies of units, not units of their own.
constexpr std::string_view kCopyDirectories[] = {"__history", "__recovery", "backup"};

// True for a directory of copies: one of kCopyDirectories in any ASCII case.
bool IsCopyDirectory(std::string_view name) {
  return std::any_of(std::begin(kCopyDirectories), std::end(kCopyDirectories),
                     [&](std::string_view copies) { return EqualsLower(name, copies); });
}

// True for the entries a walk takes: units and directories of units' own.
bool Taken(const DirectoryEntry& entry) {
  if (entry.name.starts_with('.')) return false;  // hidden
  if (entry.kind == EntryKind::kDirectory) return !IsCopyDirectory(entry.name);
  return entry.kind == EntryKind::kFile && HasUnitExtension(entry.name);
}

// One walk: where it reports, and what it found.
class Walk {
 public:
  Walk(const ExcludeTest& exclude, const UnitFound& on_unit, const DirectoryError& on_error,
       PathStyle style, const FolderListed& on_listed)
      : exclude_(exclude),
        on_unit_(on_unit),
        on_error_(on_error),
        on_listed_(on_listed),
        style_(style) {}

  // Hands on the units of `directory`, printed `path` and `below` from the
  // directory walked, and of the directories below it.
  void Into(Directory& directory, const std::string& path, const std::string& below) {
    std::vector<DirectoryEntry> entries;
    if (Status listed = directory.List(&entries); !listed.ok()) {
      on_error_(path, listed.reason()->text);
      return;
    }
    if (on_listed_) on_listed_(path, entries, !below.empty());
    // The whole listing, for the form files beside the folder's units.
    std::shared_ptr<const std::vector<DirectoryEntry>> folder_entries;
    if (std::any_of(entries.begin(), entries.end(), [](const DirectoryEntry& entry) {
          return entry.kind == EntryKind::kFile && Taken(entry);
        })) {
      auto listed = std::make_shared<std::vector<DirectoryEntry>>(std::move(entries));
      SortForFormFiles(*listed);
      folder_entries = listed;
    }
    const std::vector<DirectoryEntry>& all = folder_entries ? *folder_entries : entries;
    std::vector<const DirectoryEntry*> taken;
    for (const DirectoryEntry& entry : all) {
      if (Taken(entry)) taken.push_back(&entry);
    }
    std::sort(taken.begin(), taken.end(),
              [](const DirectoryEntry* a, const DirectoryEntry* b) { return a->name < b->name; });
    for (const DirectoryEntry* taking : taken) {
      const DirectoryEntry& entry = *taking;
      std::string entry_path = Join(path, entry.name);
      std::string entry_below = below.empty() ? entry.name : below + Separator() + entry.name;
      if (exclude_(entry_below, entry_path)) continue;
      if (entry.kind != EntryKind::kDirectory) {
        on_unit_({std::move(entry_path), std::move(entry_below), folder_entries, &directory});
        continue;
      }
      std::unique_ptr<Directory> subdirectory;
      if (Status opened = directory.OpenDirectory(entry.name, &subdirectory); !opened.ok()) {
        on_error_(entry_path, opened.reason()->text);
        continue;
      }
      Into(*subdirectory, entry_path, entry_below);
    }
  }

 private:
  // What separates components, in printed paths and in `below`.
  char Separator() const { return style_ == PathStyle::kWindows ? '\\' : '/'; }

  // `name` in the directory printed `directory`.
  std::string Join(const std::string& directory, const std::string& name) const {
    const bool separated =
        !directory.empty() && (directory.back() == '/' || directory.back() == Separator());
    return separated ? directory + name : directory + Separator() + name;
  }

  const ExcludeTest& exclude_;
  const UnitFound& on_unit_;
  const DirectoryError& on_error_;
  const FolderListed& on_listed_;
  const PathStyle style_;
};

}  // namespace

bool HasUnitExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  return EqualsLower(extension, "pas") || EqualsLower(extension, "pp") ||
         EqualsLower(extension, "dpr");
}

void WalkUnits(Env& env, const std::string& directory, const ExcludeTest& exclude,
               const UnitFound& on_unit, const DirectoryError& on_error, PathStyle style,
               const FolderListed& on_listed) {
  Walk walk(exclude, on_unit, on_error, style, on_listed);
  std::unique_ptr<Directory> root;
  if (Status opened = env.OpenDirectory(directory, &root); !opened.ok()) {
    on_error(directory, opened.reason()->text);
    return;
  }
  walk.Into(*root, directory, "");
}

std::vector<WalkedUnit> FindUnits(Env& env, const std::string& directory,
                                  const ExcludeTest& exclude, const DirectoryError& on_error,
                                  PathStyle style) {
  std::vector<WalkedUnit> units;
  WalkUnits(
      env, directory, exclude,
      [&](const WalkedUnit& unit) {
        units.push_back(unit);
        units.back().folder = nullptr;
      },
      on_error, style);
  return units;
}

}  // namespace quorvel
