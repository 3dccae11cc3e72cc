#pragma once

// A line's 96-bit sort prefix: the first twelve weights or key bytes that
// order it, whichever collation made them.

#include <cstdint>

namespace quorvel {

// Twelve bytes that order a line, packed most significant first and
// zero-padded past their end: if KeyPrefix(a) < KeyPrefix(b), a sorts before
// b. The ASCII and Latin-1 tables fill it with primary weights, the ICU
// collator with bytes of the line's key.
struct KeyPrefix {
  std::uint64_t high;
  std::uint32_t low;
  auto operator<=>(const KeyPrefix&) const = default;
};

}  // namespace quorvel
