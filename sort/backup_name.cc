// The name of a unit's backup.
#include "sort/backup_name.h"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <limits>

namespace quorvel {
namespace {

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
  const size_t start = LastComponentStart(file_name, style);
  std::string name(file_name.substr(0, start + KeptLength(file_name.substr(start))));
  name += "BAK";
  return name;
}

}  // namespace quorvel
