#pragma once

// What a block's computed order may not do, whichever rule made it: put an
// item below one that uses its names, or join two lines' ends.

#include "order/block_order.h"
#include "pascal/line_format.h"
#include "pascal/unit_text.h"

namespace quorvel {

// Throws UnsortableBlock(kNamesBelow) naming the first line of an item that
// `order` puts above an item whose names it uses (DeclarationBlock::name_uses).
void CheckNameUses(const BlockOrder& order);

// Throws UnsortableBlock(kLineEnds) naming a line of `unit` that ends in a
// bare CR and that `order`, written with `ends`, puts right before an empty
// line ending in LF: the two ends would read back as one CR LF, and the unit
// would lose a line.
void CheckLineEnds(const UnitText& unit, const BlockOrder& order, LineEnds ends);

}  // namespace quorvel
