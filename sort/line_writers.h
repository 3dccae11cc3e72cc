#pragma once

// What writes a unit's lines to a file: the unit as read (its backup), and
// the unit with its block sorted.

#include <functional>

#include "env/env.h"
#include "order/block_order.h"
#include "pascal/line_format.h"
#include "pascal/unit_text.h"

namespace quorvel {

// What a PreparedFile is filled with (see PreparedFile::Fill).
using FileProducer = std::function<Status(WritableFile&)>;

// What writes every line of `unit`, each followed by its line end by `ends`
// (see WrittenLineEnd), then what follows the last (WrittenTail): no lines
// give an empty file. Where those are the bytes as read, they are written
// in one go. `unit` must stay while it is used.
FileProducer AsReadWriter(const UnitText& unit, LineEnds ends);

// The same for the unit with the block of `order` in its sorted order: the
// lines before the block, the block list, the lines after it. Both must stay
// while it is used.
FileProducer SortedWriter(const UnitText& unit, const BlockOrder& order, LineEnds ends);

}  // namespace quorvel
