#pragma once

// Project files (quorvel.toml) and how their choices combine with the
// command line's.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env/env.h"
#include "env/error.h"
#include "sort/sort_options.h"

namespace quorvel {

// The name of the project file, looked for beside each unit and above it.
inline constexpr std::string_view kProjectFileName = "quorvel.toml";

// What a project file or the command line chooses; an unset choice is left
// to the next source.
struct SortChoices {
  std::optional<bool> natural;
  std::optional<bool> whole_block;  // every line of the block sorts with the rest
  std::optional<bool> form_file;
  std::optional<bool> backup;  // write the backup
  std::optional<bool> crlf;    // write CR LF throughout
  std::optional<std::vector<std::string>> ancestors;
  // A project file's: globs that a walk leaves out, matched against paths
  // relative to `folder`, the project file's folder (absolute).
  std::vector<std::string> excludes;
  std::string folder;
};

// Parses the text of the project file `name`: the keys of the option table
// (kOptions), a choice's true or false, the others' a string or a list of
// strings. Throws Error "Invalid project file NAME: ..." on bad TOML, an
// unknown key or a value of the wrong type.
SortChoices ParseProjectFile(std::string_view text, const std::string& name);

// The names that mark a project's root folder: the search for a project file
// goes no higher than the first folder that holds one of them.
inline constexpr std::string_view kProjectRootMarkers[] = {".git", ".hg", ".svn"};

// The options that `command_line` chooses, then those `project` chooses, then
// the option table's defaults; with `like_window`, what the table says the
// window settles instead.
SortOptions ResolveOptions(const SortChoices& command_line, const SortChoices& project,
                           bool like_window = false);

// Finds and parses the project files of many units: each folder is looked
// at once, and each project file read once, however many folders it governs.
// Not safe for use from several threads at once.
class ProjectFiles {
 public:
  // With `user`, a project file owned by neither that user nor root (user 0)
  // is passed over with a warning to `warn`, once, as if it were not there.
  ProjectFiles(Env& env, std::optional<std::uint64_t> user = std::nullopt,
               std::function<void(const std::string&)> warn = nullptr)
      : env_(env), user_(user), warn_(std::move(warn)) {}

  // The choices of the project file that governs `file`: the quorvel.toml in
  // the folder of `file` (made absolute, every link in it followed) or in the
  // nearest folder above it that has one, up to the project's root (see
  // kProjectRootMarkers); none when there is no such file. A quorvel.toml
  // that is a symbolic link is passed over with a warning to `warn`, as if
  // it were not there. Throws Error "Cannot read project file NAME"
  // or what ParseProjectFile throws, each time it is asked for that folder.
  SortChoices For(const std::string& file);

  // The absolute name of `file` once the links in its folder are followed,
  // as For looks up its project file; project globs are matched against
  // this name relative to SortChoices::folder.
  std::string RealName(const std::string& file);

  // Tells that the folder `folder` (named as For's files are) lists
  // `entries`, so that For need not ask the Env whether the folder holds a
  // project file or a project's root marker where the listing shows none;
  // with `not_a_link`, that it was opened from the folder above it as a
  // folder, not through a symbolic link, so that it is no link to follow.
  void Listed(const std::string& folder, const std::vector<DirectoryEntry>& entries,
              bool not_a_link);

 private:
  struct Entry {
    SortChoices choices;
    std::optional<Error> error;
  };
  // What a folder's listing shows (see Listed): whether it may hold a
  // project file, and a project's root marker.
  struct Listing {
    bool project_file = true;
    bool marker = true;
  };
  // The entry of the project file that governs the units in the absolute
  // folder `folder`; an empty one when there is none.
  const Entry& ForFolder(const std::filesystem::path& folder);

  // True when the project file `name`, described by `info` (a link not
  // followed), is to be obeyed: no symbolic link, and owned as the
  // constructor says. Warns of one passed over.
  bool Trusted(const std::string& name, const FileInfo& info);

  // The absolute folder `folder` with every symbolic link in it followed,
  // so that the search climbs the folders that hold it, and stops at their
  // project's root.
  std::filesystem::path RealFolder(const std::filesystem::path& folder);

  Env& env_;
  std::optional<std::uint64_t> user_;
  std::function<void(const std::string&)> warn_;
  std::map<std::string, Entry> by_folder_;
  std::map<std::string, std::filesystem::path> real_folders_;  // RealFolder's, by folder
  std::map<std::string, Listing> listings_;                    // by real folder
  // The real folder of each folder listed, by its name as a unit's name
  // gives it (as by_name_).
  std::map<std::string, std::filesystem::path, std::less<>> walked_;
  // The entry for each folder as a unit's name gives it, before it is made
  // absolute: most units share their folder with the unit before.
  std::map<std::string, const Entry*, std::less<>> by_name_;
};

}  // namespace quorvel
