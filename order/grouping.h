#pragma once

// The rules for which items of a block sort together.

namespace quorvel {

// Which items of a block sort together.
enum class Grouping {
  // Every item with the rest, whole lines compared, leading blanks included
  // (the window's rule).
  kWholeBlock,
  // The author's groups: blank lines, comments, region markers and the item
  // right under a comment that is no region marker stay where they are; each
  // run of items between them sorts on its own, leading blanks and TABs left
  // out of the comparison.
  kKeepGroups,
};

}  // namespace quorvel
