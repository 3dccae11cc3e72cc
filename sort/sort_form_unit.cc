// SortFormUnit: one sort run, read to write.
#include "sort/sort_form_unit.h"

#include "sort/sort_run.h"

namespace quorvel {

bool SortFormUnit(const std::string& FileName, const SortOptions& options) {
  return WritingRun(FileName, options).Write();
}

}  // namespace quorvel
