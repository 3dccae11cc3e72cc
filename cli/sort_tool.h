#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sort/project_file.h"

namespace quorvel {

// How quorvel-sort handles each file, as its options say.
struct ToolOptions {
  bool check = false;                         // write nothing; report units out of order (exit 1)
  bool diff = false;                          // write nothing; print what sorting would change
  bool keep_line_ends = false;                // keep every line's own end and the bytes around
  bool no_backup = false;                     // write no backup; leave an unchanged unit alone
  std::vector<std::string> excludes;          // globs a directory walk leaves out
  std::optional<std::string> stdin_filename;  // the name standard input goes by
  SortChoices choices;                        // how to sort, before the project files say
  bool project_files = true;                  // read each unit's quorvel.toml
};

// The exit statuses of quorvel-sort; a larger one wins.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotSorted = 1;
inline constexpr int kExitError = 2;

// The FILE that stands for standard input.
inline constexpr const char* kStandardInput = "-";

// Runs the tool on each of `files` in turn (FILE "-" reads the file `in`),
// reporting on `out`, errors on `err` as "quorvel-sort: MESSAGE." (with the
// system's reason after a colon, where there is one) and warnings as
// "quorvel-sort: warning: MESSAGE."; an error does not stop the other files.
// Output that `out` fails to take is an error too. Each unit is sorted as
// `options.choices` say, then as its project file says (unless
// `options.project_files` is false), then by default. Returns the exit
// status.
int RunSortTool(const ToolOptions& options, const std::vector<std::string>& files, int in,
                std::ostream& out, std::ostream& err);

}  // namespace quorvel
