#pragma once

// The comparison of ASCII lines without ICU, in the tailored order.

#include <cstdint>
#include <string_view>

namespace quorvel {

// The comparison of lines, for lines of ASCII bytes (0x00-0x7F) only, without
// an ICU collator: the same order the tailored ICU collator gives, ties broken
// by the case-folded bytes.
//
// Primary: space, TAB, LF, VT, FF, CR, the ASCII punctuation in code order
// (+ < = > last), digits, letters without regard to case. Controls,
// apostrophe and hyphen weigh nothing there; they count at the secondary
// level, after everything else has tied. NUL counts only in the tie-break.

// True when every byte of text is below 0x80.
bool IsAscii(std::string_view text);

// Compares two ASCII lines: negative, zero or positive as a sorts before,
// with or after b. Zero exactly when they differ only in letter case.
int CompareAscii(std::string_view a, std::string_view b);

// Packs the primary weights of the first kAsciiPrefixWeights weighted bytes
// of line, most significant first, zero-padded. If PrefixOf(a) < PrefixOf(b)
// then CompareAscii(a, b) < 0.
inline constexpr int kAsciiPrefixWeights = 12;
struct AsciiPrefix {
  std::uint64_t high;
  std::uint32_t low;
  auto operator<=>(const AsciiPrefix&) const = default;
};
AsciiPrefix PrefixOf(std::string_view line);

}  // namespace quorvel
