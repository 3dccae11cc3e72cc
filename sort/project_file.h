#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env.h"
#include "error.h"
#include "sort_options.h"

namespace quorvel {

// The name of the project file, looked for beside each unit and above it.
inline constexpr std::string_view kProjectFileName = "quorvel.toml";

// What a project file or the command line chooses; an unset choice is left
// to the next source.
struct SortChoices {
  std::optional<bool> natural;
  std::optional<bool> form_file;
  std::optional<std::vector<std::string>> ancestors;
};

// Parses the text of the project file `name`: the keys natural and form-file
// (true or false) and class (a name or a list of names). Throws Error
// "Invalid project file NAME: ..." on bad TOML, an unknown key or a value of
// the wrong type.
SortChoices ParseProjectFile(std::string_view text, const std::string& name);

// The project file that governs `file`: the quorvel.toml in the folder of
// `file` (made absolute) or in the nearest folder above it that has one.
// Nothing when there is none.
std::optional<std::string> FindProjectFile(Env& env, const std::string& file);

// The options that `command_line` chooses, then those `project` chooses, then
// the defaults.
SortOptions ResolveOptions(const SortChoices& command_line, const SortChoices& project);

// Finds and parses the project files of many units: each folder is looked
// at once, and each project file read once, however many folders it governs.
class ProjectFiles {
 public:
  explicit ProjectFiles(Env& env) : env_(env) {}

  // The choices of the project file that governs `file`, or none when there
  // is no project file. Throws Error "Cannot read project file NAME" or what
  // ParseProjectFile throws, each time it is asked for that folder.
  SortChoices For(const std::string& file);

 private:
  struct Entry {
    SortChoices choices;
    std::optional<Error> error;
  };
  // The entry of the project file that governs the units in the absolute
  // folder `folder`; an empty one when there is none.
  const Entry& ForFolder(const std::filesystem::path& folder);

  Env& env_;
  std::map<std::string, Entry> by_folder_;
};

}  // namespace quorvel
