// SortFormUnit: one sort run, read to write.
#include "sort/sort_form_unit.h"

#include "sort/sort_run.h"

namespace quorvel {

bool SortFormUnit(const std::string& FileName, const SortOptions& options) {
  SortOptions writing = options;
  writing.will_write = true;
  SortRun run(FileName, writing);
  if (!run.HasBlock()) return false;
  run.Write();
  return true;
}

}  // namespace quorvel
