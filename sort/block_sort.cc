// The sort step: a block's lines ordered by LineOrder, items whole.
#include "sort/block_sort.h"

#include <string_view>
#include <utility>
#include <vector>

#include "sort/line_order.h"

namespace quorvel {

BlockOrder SortBlock(const UnitText& unit, DeclarationBlock block, bool natural) {
  const LineOrder order(unit.encoding(), natural);
  const size_t count = block.size();
  const LineSpan part = LineSpan(unit.lines()).subspan(block.first, count);
  const std::vector<size_t>& items = block.items;
  // Which line of the part comes k-th, then which of the unit: bound by the
  // unit's count, so that one array serves both.
  IndexArray sorted(count, unit.lines().size());
  if (items.empty()) {
    order.Order(part, sorted);
  } else {
    // The items' first lines are sorted, then each item's lines follow its
    // first.
    IndexArray item_order(items.size(), items.size());
    std::vector<std::string_view> head_views(items.size());
    for (size_t k = 0; k < items.size(); ++k) head_views[k] = part[items[k]];
    order.Order(LineSpan(head_views), item_order);
    size_t at = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      const size_t item = static_cast<size_t>(item_order[k]);
      const size_t end = item + 1 < items.size() ? items[item + 1] : count;
      for (size_t line = items[item]; line < end; ++line) sorted.Set(at++, line);
    }
  }
  for (size_t k = 0; k < count; ++k) sorted.Set(k, block.first + sorted[k]);
  return BlockOrder{std::move(block), std::move(sorted)};
}

}  // namespace quorvel
