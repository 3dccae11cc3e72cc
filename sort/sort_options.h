#pragma once

// The options of a sort run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sort/env.h"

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

// How a sort run compares lines, where it reads and what it writes.
struct SortOptions {
  bool natural = false;  // runs of digits compare by their value
  Grouping grouping = Grouping::kWholeBlock;
  bool keep_line_ends = false;  // lines keep their own ends, and the bytes
                                // outside the moved lines stay as read
  bool backup = true;           // write the backup before the unit
  Env* env = nullptr;           // null: the real file system

  // How the run finds the form class whose block it sorts (see
  // LocateDeclarationBlock). With neither, the "class(TForm)" line opens it.
  bool form_file = false;              // the class the form file beside the unit names
  std::vector<std::string> ancestors;  // the first class derived from one of these
  // The entries of the unit's folder, sorted by name, as a walk listed them:
  // form files are found there rather than looked up spelling by spelling
  // (see FindFormFiles). Null: they are looked up.
  std::shared_ptr<const std::vector<DirectoryEntry>> folder_entries;
  // Receives each warning, such as a form file that cannot be read; null:
  // warnings are dropped.
  std::function<void(const std::string&)> warn;
};

}  // namespace quorvel
