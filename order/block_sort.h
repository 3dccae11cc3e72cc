#pragma once

// The sort step: the order of a block's lines, from the unit as read.

#include "order/block_order.h"
#include "order/grouping.h"
#include "pascal/declaration_block.h"
#include "pascal/unit_text.h"

namespace quorvel {

// The order of `block`'s lines of `unit` by LineOrder (the unit's encoding;
// `natural` compares runs of digits by value) under `grouping` (see
// Grouping): items move whole, ordered by their first lines, and items
// whose first lines compare equal keep their order. Reads nothing but
// `unit`; large blocks sort on the pool (see parallel.h). Throws
// UnsortableBlock for the first of block.unmovable that the order moves or
// moves another item past; LineTooLongToCollate, std::bad_alloc, or what
// ICU's opening throws.
BlockOrder SortBlock(const UnitText& unit, DeclarationBlock block, bool natural,
                     Grouping grouping = Grouping::kWholeBlock);

}  // namespace quorvel
