// Paths from and back to UTF-8 names.
#include "env/utf8_path.h"

namespace quorvel {

// The conversions pass through std::u8string, whose char8_t tells std::filesystem::path that the
// bytes are UTF-8.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  // A std::u8string does not convert to std::string, so the bytes are copied one by one.
  return std::string(utf8.begin(), utf8.end());
}

std::string GenericUtf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.generic_u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace quorvel
