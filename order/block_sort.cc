// The sort step: a block's items ordered by LineOrder, whole, under the
// grouping asked for, and the moves that would break the unit refused.
#include "order/block_sort.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "order/line_order.h"
#include "pascal/ascii_text.h"

namespace quorvel {
namespace {

// A block's items by number: where item k starts and ends, counted from the
// block's first line.
class Items {
 public:
  explicit Items(const DeclarationBlock& block) : starts_(block.items), lines_(block.size()) {}
  size_t size() const { return starts_.empty() ? lines_ : starts_.size(); }
  size_t Start(size_t k) const { return starts_.empty() ? k : starts_[k]; }
  size_t End(size_t k) const { return k + 1 < size() ? Start(k + 1) : lines_; }
  // The number of the item that starts on line `start`.
  size_t At(size_t start) const {
    if (starts_.empty()) return start;
    return static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), start) -
                               starts_.begin());
  }

 private:
  const std::vector<size_t>& starts_;
  size_t lines_;
};

// An item run [begin, end) that sorts on its own.
struct Run {
  size_t begin;
  size_t end;
};

// The runs of two items or more between the items that stay under
// Grouping::kKeepGroups: the marked ones, and the one right under a comment.
std::vector<Run> RunsBetweenGroups(const DeclarationBlock& block, const Items& items) {
  std::vector<Run> runs;
  size_t begin = 0;
  auto stays = [&](size_t k) {
    if (k >= begin + 2) runs.push_back({begin, k});
    begin = std::max(begin, k + 1);
  };
  for (const MarkedItem& marked : block.marked) {
    const size_t k = items.At(marked.start);
    stays(k);
    if (marked.kind == ItemKind::kComment && k + 1 < items.size()) stays(k + 1);
  }
  stays(items.size());
  return runs;
}

// The line without its leading blanks and TABs.
std::string_view WithoutLeadingBlanks(std::string_view line) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  return line.substr(at);
}

// True when every line starts with the same blanks and TABs: leaving them
// out then changes no comparison.
bool SameLeadingBlanks(LineSpan lines) {
  const std::string_view front = lines[0];
  const size_t lead = front.size() - WithoutLeadingBlanks(front).size();
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    if (line.size() - WithoutLeadingBlanks(line).size() != lead ||
        line.substr(0, lead) != front.substr(0, lead)) {
      return false;
    }
  }
  return true;
}

// Sets order[k], for each k < heads.size(), to the item that comes k-th
// under `grouping`; `heads` holds the items' first lines.
void OrderItems(const LineOrder& line_order, LineSpan heads, const DeclarationBlock& block,
                const Items& items, Grouping grouping, IndexArray& order) {
  if (grouping == Grouping::kWholeBlock) {
    line_order.Order(heads, order);
    return;
  }
  for (size_t k = 0; k < heads.size(); ++k) order.Set(k, k);
  std::vector<std::string_view> stripped;
  for (const Run& run : RunsBetweenGroups(block, items)) {
    const size_t count = run.end - run.begin;
    LineSpan lines = heads.subspan(run.begin, count);
    if (!SameLeadingBlanks(lines)) {
      stripped.resize(count);
      for (size_t k = 0; k < count; ++k) stripped[k] = WithoutLeadingBlanks(lines[k]);
      lines = LineSpan(stripped);
    }
    IndexArray run_order(count, count);
    line_order.Order(lines, run_order);
    for (size_t k = 0; k < count; ++k) order.Set(run.begin + k, run.begin + run_order[k]);
  }
}

// Throws UnsortableBlock for the first of block.unmovable that `order` (the
// item that comes k-th at k) moves, or moves another item past.
void RefuseMoves(const DeclarationBlock& block, const Items& items, const IndexArray& order) {
  size_t seen = 0;       // order[0..seen) looked at
  uint64_t highest = 0;  // the highest of them
  for (const UnmovableItem& unmovable : block.unmovable) {
    const size_t k = items.At(unmovable.start);
    for (; seen < k; ++seen) highest = std::max<uint64_t>(highest, order[seen]);
    // In place, with only the items before it before it.
    if (order[k] != k || (k > 0 && highest >= k)) {
      throw UnsortableBlock(unmovable.reason, block.first + unmovable.start);
    }
  }
}

}  // namespace

BlockOrder SortBlock(const UnitText& unit, DeclarationBlock block, bool natural,
                     Grouping grouping) {
  const LineOrder line_order(unit.encoding(), natural);
  const size_t count = block.size();
  const LineSpan part = LineSpan(unit.lines()).subspan(block.first, count);
  const Items items(block);
  // Which line of the part comes k-th, then which of the unit: bound by the
  // unit's count, so that one array serves both.
  IndexArray sorted(count, unit.lines().size());
  if (block.items.empty()) {
    // Each item is a line.
    OrderItems(line_order, part, block, items, grouping, sorted);
    RefuseMoves(block, items, sorted);
  } else {
    // The items' first lines are sorted, then each item's lines follow its
    // first.
    IndexArray item_order(items.size(), items.size());
    std::vector<std::string_view> head_views(items.size());
    for (size_t k = 0; k < items.size(); ++k) head_views[k] = part[items.Start(k)];
    OrderItems(line_order, LineSpan(head_views), block, items, grouping, item_order);
    RefuseMoves(block, items, item_order);
    size_t at = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      const size_t item = static_cast<size_t>(item_order[k]);
      for (size_t line = items.Start(item); line < items.End(item); ++line) sorted.Set(at++, line);
    }
  }
  for (size_t k = 0; k < count; ++k) sorted.Set(k, block.first + sorted[k]);
  return BlockOrder{std::move(block), std::move(sorted)};
}

}  // namespace quorvel
