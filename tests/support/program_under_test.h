#pragma once

#include <cstdlib>
#include <string>

namespace quorvel::testing {

// The quorvel-sort that end-to-end tests run: the one the environment
// variable QUORVEL_SORT_PROGRAM names (such as quorvel-sort.exe under Wine),
// or else `built`, the build's own.
inline std::string ProgramUnderTest(const char* built) {
  const char* other = std::getenv("QUORVEL_SORT_PROGRAM");
  return other != nullptr && *other != '\0' ? other : built;
}

}  // namespace quorvel::testing
