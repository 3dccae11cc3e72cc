#include "backup_name.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <limits>

namespace quorvel {
namespace {

// Where the last component of `name` begins.
size_t ComponentStart(std::string_view name, PathStyle style) {
  if (style == PathStyle::kPosix) {
    size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
  }
  size_t separator = name.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  // "C:Unit1.pas" names Unit1.pas in drive C's current folder.
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive ? 2 : 0;
}

// The length of `component` less its last three characters: code points when
// it is valid UTF-8, bytes otherwise. All of it when it is shorter.
size_t KeptLength(std::string_view component) {
  if (component.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    const auto* s = reinterpret_cast<const uint8_t*>(component.data());
    const auto length = static_cast<int32_t>(component.size());
    // Where the last three code points begin, the latest last.
    std::array<int32_t, 3> starts{};
    int32_t count = 0;
    bool valid = true;
    for (int32_t i = 0; i < length;) {
      const int32_t start = i;
      UChar32 c;
      U8_NEXT(s, i, length, c);
      if (c < 0) {
        valid = false;
        break;
      }
      starts[static_cast<size_t>(count % 3)] = start;
      ++count;
    }
    if (valid) {
      return count < 3 ? component.size()
                       : static_cast<size_t>(starts[static_cast<size_t>(count % 3)]);
    }
  }
  return component.size() < 3 ? component.size() : component.size() - 3;
}

}  // namespace

std::string BackupName(std::string_view file_name, PathStyle style) {
  const size_t start = ComponentStart(file_name, style);
  std::string name(file_name.substr(0, start + KeptLength(file_name.substr(start))));
  name += "BAK";
  return name;
}

}  // namespace quorvel
