#pragma once

// A declaration block and the order of its lines once sorted: a permutation
// of the unit's lines first..last.

#include <cstddef>

#include "pascal/declaration_block.h"
#include "pascal/index_array.h"
#include "pascal/line_span.h"
#include "pascal/unit_text.h"

namespace quorvel {

// The block, and for each place k of it (k < block.size()), the index of
// the unit's line that goes to line block.first + k: each of first..last
// once, each item's lines together and in their order.
struct BlockOrder {
  DeclarationBlock block;
  IndexArray lines;
};

// The block list: the block's lines of `unit` in their sorted order. Valid
// as long as both are.
inline LineSpan BlockList(const UnitText& unit, const BlockOrder& order) {
  return LineSpan(unit.lines(), order.lines);
}

}  // namespace quorvel
