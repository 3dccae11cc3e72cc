#pragma once

// The options of a sort run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "env/env.h"
#include "order/grouping.h"

namespace quorvel {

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
