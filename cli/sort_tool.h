#pragma once

// quorvel-sort's run over its files, with its options and exit statuses.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/project_file.h"

namespace quorvel {

// How much quorvel-sort says.
enum class Verbosity {
  kQuiet,    // errors only (a diff, or the unit from standard input, still goes out)
  kNormal,   // the units changed (or not in order), errors, warnings, a summary
  kVerbose,  // every unit, also those left as they were
};

// How --check names a unit out of order.
enum class CheckFormat {
  kText,    // "NAME:LINE: not in order"
  kGithub,  // a GitHub Actions workflow command: "::error file=NAME,line=LINE,...::not in order"
  kGcc,     // as compilers write errors: "NAME:LINE: error: not in order"
};

// How quorvel-sort handles each file, as its options say.
struct ToolOptions {
  bool check = false;                         // write nothing; report units out of order (exit 1)
  bool diff = false;                          // write nothing; print what sorting would change
  bool color = false;                         // colour the diff as git does
  size_t context = 0;                         // lines of context around a diff's changes
                                              //   (by default, the option table's)
  Verbosity verbosity = Verbosity::kNormal;   // what is printed besides errors
  bool summary = true;                        // end with the summary line
  CheckFormat format = CheckFormat::kText;    // how --check names a unit out of order
  bool like_window = false;                   // as the window: the class(TForm) line only, CR LF,
                                              //   the backup, a unit in order rewritten too, and
                                              //   no project file
  std::vector<std::string> excludes;          // globs a directory walk leaves out
  bool force_exclude = false;                 // the excludes also leave out FILEs named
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
// "quorvel-sort: warning: MESSAGE." (each text once a run, as is an error of
// a project file, which fails every unit it governs); an error does not stop
// the other files. Output that `out` fails to take is an error too. Each unit
// is sorted as `options.choices` say, then as its project file says (unless
// `options.project_files` is false), then by default. A walk's units are
// read and replaced through their folder, never through a link (see
// NewWalkedUnitEnv). When more than one unit was looked at, ends with a
// summary line on `err` (unless quiet). Returns the exit status.
int RunSortTool(const ToolOptions& options, const std::vector<std::string>& files, int in,
                std::ostream& out, std::ostream& err);

}  // namespace quorvel
