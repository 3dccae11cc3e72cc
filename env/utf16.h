#pragma once

// Conversions between UTF-8 and UTF-16, for the Windows API.

#include <string>
#include <string_view>

namespace quorvel {

// The UTF-16 form of UTF-8 text, for the Windows API. Ill-formed bytes become
// U+FFFD; empty text gives an empty string.
std::wstring Utf16(std::string_view utf8);

// The UTF-8 form of UTF-16 text. Unpaired surrogates become U+FFFD; empty
// text gives an empty string.
std::string Utf8(std::wstring_view utf16);

}  // namespace quorvel
