#pragma once

#include "env.h"

namespace quorvel {

// How a sort run compares lines and where it reads and writes.
struct SortOptions {
  bool natural = false;  // runs of digits compare by their value
  Env* env = nullptr;    // null: the real file system
};

}  // namespace quorvel
