#pragma once

// The options of a sort run.

#include <functional>
#include <string>
#include <vector>

#include "sort/env.h"

namespace quorvel {

// How a sort run compares lines, where it reads and what it writes.
struct SortOptions {
  bool natural = false;         // runs of digits compare by their value
  bool keep_line_ends = false;  // lines keep their own ends, and the bytes
                                // outside the moved lines stay as read
  bool backup = true;           // write the backup before the unit
  Env* env = nullptr;           // null: the real file system

  // How the run finds the form class whose block it sorts (see
  // LocateDeclarationBlock). With neither, the "class(TForm)" line opens it.
  bool form_file = false;              // the class the form file beside the unit names
  std::vector<std::string> ancestors;  // the first class derived from one of these
  // Receives each warning, such as a form file that cannot be read; null:
  // warnings are dropped.
  std::function<void(const std::string&)> warn;
};

}  // namespace quorvel
