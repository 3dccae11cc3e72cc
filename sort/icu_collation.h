#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text_encoding.h"

struct UCollator;

namespace quorvel {

// The longest line, in bytes, that IcuCollator::AppendKey takes: ICU counts
// in 32-bit lengths, and a key may be several times as long as its line.
inline constexpr size_t kMaxCollatedLine = size_t{1} << 26;

// What IcuCollator::AppendKey throws for a line longer than kMaxCollatedLine.
class LineTooLongToCollate : public std::length_error {
 public:
  using std::length_error::length_error;
};

// ICU's root collation with the tailoring below, strength secondary,
// alternate handling non-ignorable:
//   space < TAB < LF < VT < FF < CR < ASCII punctuation in code order < + < = >
//   < digits < letters; accents count after the base letters; controls,
//   apostrophe, hyphen and the dashes weigh only at the secondary level.
// Optionally runs of digits compare by their value ("natural" order).
class IcuCollator {
 public:
  // The collator for this thread, opened on first use.
  static const IcuCollator& Get(bool natural);

  // Appends to *out a key for line, decoded by `encoding`, such that keys
  // compare by memcmp (shorter first on a common prefix) as lines do: the
  // collation key, then the case-folded line to break ties. Two lines get
  // equal keys exactly when they differ only in letter case. Throws
  // LineTooLongToCollate for a line longer than kMaxCollatedLine.
  void AppendKey(std::string_view line, TextEncoding encoding, std::string* out) const;

  ~IcuCollator();
  IcuCollator(const IcuCollator&) = delete;
  IcuCollator& operator=(const IcuCollator&) = delete;

 private:
  explicit IcuCollator(bool natural);
  UCollator* collator_;
};

// The tailoring rules, in ICU's rule syntax.
const std::u16string& TailoringRules();

}  // namespace quorvel
