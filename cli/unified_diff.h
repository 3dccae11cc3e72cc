#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A unified diff from `before` to `after` under the header "--- name" and
// "+++ name", with three lines of context around each change, as GNU diff -u
// prints it. Empty when the two are equal. Every line printed ends with LF.
std::string UnifiedDiff(std::string_view name, const std::vector<std::string_view>& before,
                        const std::vector<std::string_view>& after);

}  // namespace quorvel
