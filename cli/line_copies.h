#pragma once

// Which line of the unit as read each line of the sorted text copies, for
// the diff.

#include <cstdint>
#include <vector>

#include "cli/unified_diff.h"
#include "sort/sort_run.h"

namespace quorvel {

// The copies for WriteUnifiedDiff(..., run.Source(), run.NewText(), &copies):
// for each line of NewText(), split after LF, the line of Source() that the
// sort moved there, found from where it put each line, without reading text.
// A line whose end the run rewrites, or that a lone CR joins to another, is
// no copy (kNoCopy); lines after the last LF of NewText() are left out.
std::vector<uint32_t> LineCopies(const SortRun& run);

}  // namespace quorvel
