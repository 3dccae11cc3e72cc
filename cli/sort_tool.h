#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sort/project_file.h"

namespace quorvel {

// What quorvel-sort does with each file.
enum class ToolMode {
  kSort,   // sort and write, as the window's OK button does
  kCheck,  // write nothing; report files whose block is out of order
  kDiff,   // write nothing; print what sorting would change
};

// The exit statuses of quorvel-sort; a larger one wins.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotSorted = 1;
inline constexpr int kExitError = 2;

// Runs `mode` on each of `files` in turn, reporting on `out`, errors on `err`
// as "quorvel-sort: MESSAGE." and warnings as "quorvel-sort: warning:
// MESSAGE."; an error does not stop the other files. Each file is sorted as
// `choices` say, then as its project file says (unless `project_files` is
// false), then by default. Returns the exit status.
int RunSortTool(ToolMode mode, const SortChoices& choices, bool project_files,
                const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

}  // namespace quorvel
