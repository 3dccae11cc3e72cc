#pragma once

// The comparison of ASCII lines without ICU, in the tailored order.

#include <cstdint>
#include <string_view>

#include "order/key_prefix.h"

namespace quorvel {

// The comparison of lines, for lines of ASCII bytes (0x00-0x7F) only, without
// an ICU collator: the same order the tailored ICU collator gives, ties broken
// by the case-folded bytes.
//
// Primary: space, TAB, LF, VT, FF, CR, the ASCII punctuation in code order
// (+ < = > last), digits, letters without regard to case. Controls,
// apostrophe and hyphen weigh nothing there; they count at the secondary
// level, after everything else has tied. NUL counts only in the tie-break.

// Compares two ASCII lines: negative, zero or positive as a sorts before,
// with or after b. Zero exactly when they differ only in letter case.
int CompareAscii(std::string_view a, std::string_view b);

// Packs the primary weights of the first kAsciiPrefixWeights weighted bytes
// of line, most significant first, zero-padded. If PrefixOf(a) < PrefixOf(b)
// then CompareAscii(a, b) < 0.
inline constexpr int kAsciiPrefixWeights = 12;

// Gathers up to kAsciiPrefixWeights primary weights, most significant first,
// into a KeyPrefix, left-aligned so that a shorter run of weights sorts first.
class AsciiPrefixPacker {
 public:
  // True while another weight fits.
  bool Room() const { return taken_ < kAsciiPrefixWeights; }
  // Adds w, not 0, where Room().
  void Add(std::uint8_t w) {
    std::uint64_t& slot = packed_[taken_ < 8 ? 0 : 1];
    slot = (slot << 8) | w;
    ++taken_;
  }
  KeyPrefix Prefix() const {
    std::uint64_t high = packed_[0];
    std::uint64_t low = packed_[1];
    if (taken_ > 0 && taken_ < 8) {
      high <<= 8 * (8 - taken_);
    } else if (taken_ >= 8) {
      low <<= 8 * (kAsciiPrefixWeights - taken_);
    }
    return {high, static_cast<std::uint32_t>(low)};
  }

 private:
  std::uint64_t packed_[2] = {0, 0};
  int taken_ = 0;
};
KeyPrefix PrefixOf(std::string_view line);

}  // namespace quorvel
