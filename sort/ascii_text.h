#pragma once

// The small byte tests Pascal text is read with: blanks, name characters and
// ASCII letter case, the same whatever the locale.

#include <cstddef>
#include <string_view>

namespace quorvel {

// True for a space or a TAB.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// True for what a Pascal name is made of: ASCII letters and digits, the
// underscore, and every byte of a non-ASCII character.
inline bool IsPascalNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' ||
         u >= 0x80;
}

// `c` with an ASCII capital made small; any other byte as it is.
inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// True when `word` equals `lower`, which must be in small letters, in any
// ASCII letter case.
inline bool EqualsLower(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (AsciiLower(word[k]) != lower[k]) return false;
  }
  return true;
}

// True when `a` and `b` are equal but for ASCII letter case.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (AsciiLower(a[k]) != AsciiLower(b[k])) return false;
  }
  return true;
}

}  // namespace quorvel
