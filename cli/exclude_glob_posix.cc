// The glob of --exclude on POSIX systems: fnmatch(3).
#include <fnmatch.h>

#include "cli/unit_finder.h"

namespace quorvel {

bool GlobMatches(const std::string& glob, const std::string& text) {
  return ::fnmatch(glob.c_str(), text.c_str(), 0) == 0;
}

}  // namespace quorvel
