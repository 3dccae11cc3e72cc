#pragma once

// The one gate of the large-unit machinery: which units and blocks are read
// and sorted the plain way, and which the way that pays only on huge ones.

#include <cstddef>

namespace quorvel {

// Units and blocks of fewer lines take the plain way: lines kept as 4-byte
// offsets, the block's end and its items read in one pass, its lines
// ordered by std::stable_sort with LineOrder::Compare. From
// this many on: 2-byte offsets, pieces read on the pool, and the sort by
// packed prefixes in groups (line_order.cc). The plain way is as fast on
// fewer lines only: quorvel-sort-bench's Gate rows; see HACKING.md.
inline constexpr std::size_t kLargeUnitLines = 32;

// True when `lines` lines (a unit's, or a block's items) take the large way:
// kLargeUnitLines or more, unless a ForcedUnitPath says otherwise.
bool TakesLargePath(std::size_t lines);

// Which way TakesLargePath sends every count while a ForcedUnitPath lives.
enum class UnitPath { kBySize, kPlain, kLarge };

// For tests: sends every unit and block the one way while it lives, in every
// thread, so that the two ways can be held equal on the same input. One at
// a time; not for use while another thread reads or sorts.
class ForcedUnitPath {
 public:
  explicit ForcedUnitPath(UnitPath path);
  ~ForcedUnitPath();
  ForcedUnitPath(const ForcedUnitPath&) = delete;
  ForcedUnitPath& operator=(const ForcedUnitPath&) = delete;

 private:
  UnitPath before_;
};

}  // namespace quorvel
