#include "sort_form_unit.h"

#include "sort_run.h"

namespace quorvel {

bool SortFormUnit(const std::string& FileName, const SortOptions& options) {
  SortRun run(FileName, options);
  if (!run.HasBlock()) return false;
  run.Write();
  return true;
}

}  // namespace quorvel
