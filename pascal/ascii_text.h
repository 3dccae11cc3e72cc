#pragma once

// The small byte tests Pascal text is read with: blanks, name characters and
// ASCII letter case, the same whatever the locale.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvel {

// True for a space or a TAB.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What a Pascal name is made of, the one rule the reader, the class line,
// the block's end, the items and the diff's context share: ASCII letters and
// digits, the underscore, and every byte from 0x80 up (those of a character
// beyond ASCII).
inline constexpr std::array<bool, 256> kPascalNameChars = [] {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = true;
  t['_'] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  return t;
}();

// True when `c` is part of a Pascal name (kPascalNameChars).
constexpr bool IsPascalNameChar(char c) { return kPascalNameChars[static_cast<unsigned char>(c)]; }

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

// True when every byte of `text` is below 0x80.
inline bool IsAscii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  // Thirty-two bytes at a time, then eight.
  for (; n >= 32; p += 32, n -= 32) {
    std::uint64_t words[4];
    std::memcpy(words, p, 32);
    if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) return false;
  }
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; n > 0; ++p, --n) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

}  // namespace quorvel
