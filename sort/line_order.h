#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "text_encoding.h"

namespace quorvel {

// The order in which a block's lines are sorted: whole lines, leading blanks
// included, by the tailored collation (see icu_collation.h), without regard to
// letter case; lines equal but for case tie. Lines made only of ASCII bytes
// are compared without ICU, in the same order.
class LineOrder {
 public:
  // `encoding` says how non-ASCII bytes are read; `natural` compares runs of
  // digits by their value.
  explicit LineOrder(TextEncoding encoding, bool natural = false)
      : encoding_(encoding), natural_(natural) {}

  // Sorts lines in place, ascending; lines that compare equal keep their order.
  void Sort(std::vector<std::string_view>& lines) const;

  // Puts lines into `sorted` (as many, not overlapping them) in ascending
  // order, lines that compare equal in their order. The sort works in
  // `sorted`'s memory, so it needs none as large besides. Throws what the
  // collation throws (LineTooLongToCollate); `sorted` then holds the lines
  // as given.
  void SortInto(std::span<const std::string_view> lines, std::span<std::string_view> sorted) const;

  // Negative, zero or positive as a sorts before, with or after b.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  TextEncoding encoding_;
  bool natural_;
};

}  // namespace quorvel
