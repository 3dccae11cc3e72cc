#pragma once

// The tailoring's rules in ICU's rule syntax, made from collation_tailoring.h.

#include <string>

namespace quorvel {

// The tailoring rules, in ICU's rule syntax.
const std::u16string& TailoringRules();

}  // namespace quorvel
