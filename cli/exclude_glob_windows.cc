// The glob of --exclude on Windows: the shell's wildcards (PathMatchSpecW),
// with "/" and "\" alike.
#include <windows.h>
// After windows.h, which it needs:
#include <shlwapi.h>

#include <algorithm>

#include "cli/unit_finder.h"
#include "env/utf16.h"

namespace quorvel {

bool GlobMatches(const std::string& glob, const std::string& text) {
  std::wstring wide_glob = Utf16(glob), wide_text = Utf16(text);
  std::replace(wide_glob.begin(), wide_glob.end(), L'/', L'\\');
  std::replace(wide_text.begin(), wide_text.end(), L'/', L'\\');
  return PathMatchSpecW(wide_text.c_str(), wide_glob.c_str());
}

}  // namespace quorvel
