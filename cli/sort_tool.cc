#include "sort_tool.h"

#include <algorithm>

#include "cli/unified_diff.h"
#include "sort/error.h"
#include "sort/sort_form_unit.h"
#include "sort/sort_run.h"

namespace quorvel {
namespace {

// Runs mode on one file and returns its exit status.
int RunOne(ToolMode mode, const SortOptions& options, const std::string& file, std::ostream& out) {
  if (mode == ToolMode::kSort) {
    const bool sorted = SortFormUnit(file, options);
    out << file << (sorted ? ": sorted" : ": no declaration block") << '\n';
    return kExitOk;
  }
  SortRun run(file, options);
  if (mode == ToolMode::kCheck) {
    if (!run.ChangesOrder()) return kExitOk;
    out << file << ": not sorted\n";
    return kExitNotSorted;
  }
  if (run.ChangesOrder()) out << UnifiedDiff(file, run.Lines(), run.SortedLines());
  return kExitOk;
}

}  // namespace

int RunSortTool(ToolMode mode, const SortChoices& choices, bool project_files,
                const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  ProjectFiles projects(*Env::Default());
  int status = kExitOk;
  for (const std::string& file : files) {
    try {
      SortOptions options =
          ResolveOptions(choices, project_files ? projects.For(file) : SortChoices{});
      options.warn = [&](const std::string& warning) {
        out.flush();
        err << "quorvel-sort: warning: " << warning << ".\n";
      };
      status = std::max(status, RunOne(mode, options, file, out));
    } catch (const std::exception& e) {
      // A run's own errors (Error), and anything else that stops it, such as
      // running out of memory: the next file still gets its turn.
      out.flush();
      err << "quorvel-sort: " << e.what() << ".\n";
      status = kExitError;
    }
  }
  out.flush();
  return status;
}

}  // namespace quorvel
