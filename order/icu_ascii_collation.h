#pragma once

// ICU's collation keys for lines of ASCII bytes, computed from a table of
// each ASCII character's weights instead of by ICU.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "order/icu_collation.h"

namespace quorvel {

// The keys an IcuCollator gives ASCII lines, byte for byte, from a table of
// weights read from that collator. Sound where no ASCII character expands
// to several collation elements or takes part in a contraction of ASCII
// characters, as none does in the tailoring (the tests prove it against
// ICU). Immutable: one may serve many threads.
class IcuAsciiKeys {
 public:
  // The table of `collator` (not a natural one), or null when its ASCII
  // characters do not weigh as one element each, or when the table's keys
  // differ from ICU's on a sample of lines. Throws std::runtime_error when
  // ICU fails.
  static std::unique_ptr<const IcuAsciiKeys> Make(const IcuCollator& collator);

  // The table of the plain collator (IcuCollator::Get(false)), made once for
  // the process; null where there can be none. Safe from any thread; throws
  // what Get() throws, and a later call tries again.
  static const IcuAsciiKeys* Plain();

  // What collator.PrefixOf(line, encoding, skip, count) gives, for a line
  // of ASCII bytes (see IsAscii), in either encoding.
  KeyPrefix PrefixOf(std::string_view line, size_t skip = 0, size_t count = kKeyPrefixBytes) const;

  // What collator.AppendKey(line, encoding, out) appends, for a line of
  // ASCII bytes, in either encoding.
  void AppendKey(std::string_view line, std::string* out) const;

 private:
  // One character's collation element, as ICU weighs it.
  struct Weights {
    std::uint32_t primary = 0;    // 0: none
    std::uint16_t secondary = 0;  // 0: none at this strength
    bool compressible = false;    // the primary's lead byte may be left out
  };
  IcuAsciiKeys() = default;
  // Passes the key's bytes (without its final zero) to put(byte), in order,
  // while put returns true.
  template <typename Put>
  void Write(std::string_view line, Put put) const;

  std::array<Weights, 128> weights_;
};

}  // namespace quorvel
