// The checks of a computed order before anything is written.
#include "order/order_checks.h"

#include <algorithm>
#include <vector>

#include "pascal/declaration_block.h"

namespace quorvel {

void CheckNameUses(const BlockOrder& order) {
  const DeclarationBlock& block = order.block;
  if (block.name_uses.empty()) return;
  // Where the first line of each item named in a pair goes.
  std::vector<size_t> named;
  for (auto [declares, uses] : block.name_uses) {
    named.push_back(block.first + declares);
    named.push_back(block.first + uses);
  }
  std::sort(named.begin(), named.end());
  std::vector<size_t> place(named.size());
  for (size_t k = 0; k < order.lines.size(); ++k) {
    const size_t line = static_cast<size_t>(order.lines[k]);
    const auto at = std::lower_bound(named.begin(), named.end(), line);
    if (at != named.end() && *at == line) place[static_cast<size_t>(at - named.begin())] = k;
  }
  const auto place_of = [&](size_t line) {
    return place[static_cast<size_t>(std::lower_bound(named.begin(), named.end(), line) -
                                     named.begin())];
  };
  for (auto [declares, uses] : block.name_uses) {
    if (place_of(block.first + declares) > place_of(block.first + uses)) {
      throw UnsortableBlock(Unsortable::kNamesBelow, block.first + uses);
    }
  }
}

void CheckLineEnds(const UnitText& unit, const BlockOrder& order, LineEnds ends) {
  if (ends != LineEnds::kAsRead) return;
  const LineIndex& lines = unit.lines();
  const std::string_view source = unit.bytes();
  // Most units hold no bare CR: one pass over the bytes tells.
  bool bare_cr = false;
  for (size_t at = source.find('\r'); at != std::string_view::npos && !bare_cr;
       at = source.find('\r', at + 1)) {
    bare_cr = at + 1 == source.size() || source[at + 1] != '\n';
  }
  if (!bare_cr) return;
  const DeclarationBlock& block = order.block;
  // The unit's line at place k of the written unit, from the line above the
  // block to the one below it.
  const auto at = [&](size_t k) {
    return k < block.first || k > block.last ? k
                                             : static_cast<size_t>(order.lines[k - block.first]);
  };
  const size_t from = block.first == 0 ? 0 : block.first - 1;
  const size_t to = std::min(lines.size() - 1, block.last + 1);
  for (size_t k = from; k < to; ++k) {
    const std::string_view above = lines[at(k)], below = lines[at(k + 1)];
    if (below.empty() && WrittenLineEnd(source, above, ends) == "\r" &&
        WrittenLineEnd(source, below, ends) == "\n") {
      throw UnsortableBlock(Unsortable::kLineEnds, at(k));
    }
  }
}

}  // namespace quorvel
