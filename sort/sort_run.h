#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "declaration_block.h"
#include "env.h"
#include "sort_options.h"
#include "string_list.h"

namespace quorvel {

// One sort run: the unit's lines (the line list) and its declaration block,
// sorted (the block list). Both lists live as long as the run.
class SortRun {
 public:
  // Reads `file_name` and sorts its block, if it has one. Throws
  // CannotOpenFile or TextAfterEndOfFileMark.
  SortRun(const std::string& file_name, const SortOptions& options);

  // True when the unit has a usable declaration block.
  bool HasBlock() const { return block_range_.has_value(); }

  // The unit's lines as read.
  const std::vector<std::string_view>& Lines() const { return lines_.Entries(); }

  // The unit's lines with the block sorted.
  std::vector<std::string_view> SortedLines() const;

  // True when sorting moves a line.
  bool ChangesOrder() const;

  // Writes the unit as read to its backup, then the sorted unit over the
  // unit; afterwards Lines() holds the sorted lines. Needs HasBlock(). Throws
  // CannotBackUpOntoItself before writing anything, or what
  // TStringList::SaveToFile throws.
  void Write();

 private:
  std::string file_name_;
  Env& env_;
  TStringList lines_;
  TStringList block_;
  std::optional<DeclarationBlock> block_range_;
};

}  // namespace quorvel
