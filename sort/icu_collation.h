#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text_encoding.h"

struct UCollator;

namespace quorvel {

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
  // equal keys exactly when they differ only in letter case.
  void AppendKey(std::string_view line, TextEncoding encoding, std::string* out) const;

  ~IcuCollator();

 private:
  explicit IcuCollator(bool natural);
  UCollator* collator_;
};

// The tailoring rules, in ICU's rule syntax.
const std::u16string& TailoringRules();

}  // namespace quorvel
