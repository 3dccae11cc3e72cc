#pragma once

// The order in which a block's lines are sorted.

#include <string_view>

#include "pascal/index_array.h"
#include "pascal/line_span.h"
#include "pascal/text_encoding.h"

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

  // Sets order[k], for each k < lines.size() (order.size() must be that
  // many, its bound no less), to the index in `lines` of the line that
  // comes k-th in ascending order; lines that compare equal keep their
  // order. A block of kLargeUnitLines or more (see large_unit.h) is sorted
  // by packed prefixes of its lines' keys in groups of lines, on the pool,
  // so the sort needs little memory beside `order`. Throws what the collation throws
  // (LineTooLongToCollate); `order` is then unspecified.
  void Order(LineSpan lines, IndexArray& order) const;

  // Negative, zero or positive as a sorts before, with or after b.
  int Compare(std::string_view a, std::string_view b) const;

 private:
  // The plain way: std::stable_sort by Compare, for any number of lines.
  void OrderPlainly(LineSpan lines, IndexArray& order) const;

  TextEncoding encoding_;
  bool natural_;
};

}  // namespace quorvel
