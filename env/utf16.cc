// Conversions between UTF-8 and UTF-16, for the Windows API.
#include "env/utf16.h"

#include <windows.h>

namespace quorvel {

// Both conversions call the system twice: first without a buffer to count the units, then into a
// string of exactly that length.
std::wstring Utf16(std::string_view utf8) {
  const int size = static_cast<int>(utf8.size());
  // The API fails on a length of 0, so empty text skips it. With the length given, n counts no
  // terminator: bytes C3 A9 give 1.
  const int n = size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string Utf8(std::wstring_view utf16) {
  const int size = static_cast<int>(utf16.size());
  const int n =
      size == 0 ? 0
                : WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace quorvel
