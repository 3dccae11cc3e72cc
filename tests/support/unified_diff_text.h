#pragma once

// A unified diff as one string, for tests that compare it whole.

#include <sstream>
#include <string>
#include <string_view>

#include "cli/unified_diff.h"

namespace quorvel::testing {

// What WriteUnifiedDiff(stream, name, before, after, nullptr, style) writes.
inline std::string UnifiedDiff(std::string_view name, std::string_view before,
                               std::string_view after, const DiffStyle& style = {}) {
  std::ostringstream diff;
  WriteUnifiedDiff(diff, name, before, after, nullptr, style);
  return diff.str();
}

}  // namespace quorvel::testing
