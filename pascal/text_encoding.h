#pragma once

// How a unit's bytes are read as characters: UTF-8 or Windows-1252.

#include <string>
#include <string_view>
#include <vector>

#include "pascal/line_span.h"

namespace quorvel {

// How the bytes of a unit are read as characters, for comparison only; the
// bytes themselves are never changed.
enum class TextEncoding { kUtf8, kWindows1252 };

// UTF-8 when every line is valid UTF-8 (then so is the whole text, whose line
// ends are ASCII), otherwise Windows-1252.
TextEncoding DetectEncoding(LineSpan lines);

// True when text is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(std::string_view text);

// IsAscii and IsValidUtf8 of a whole text, which, when long, is read in
// pieces on several threads (see parallel.h).
bool IsAsciiText(std::string_view text);
bool IsValidUtf8Text(std::string_view text);

// Decodes Windows-1252 to UTF-16. The five bytes it leaves undefined (81 8D
// 8F 90 9D) become the C1 controls of the same value.
std::u16string DecodeWindows1252(std::string_view text);

// Folds the letters of Windows-1252 text to lower case, byte for byte.
std::string FoldWindows1252(std::string_view text);

}  // namespace quorvel
