#pragma once

// The tailored collator's image (ucol_cloneBinary), made when the program is
// built, so that a run opens the collator from it (ucol_openBinary) rather
// than building it from the rules, which takes milliseconds.

#include <span>

namespace quorvel {

// The image of the collator that TailoringRules() make (strength secondary,
// before any attribute is set), for the ICU the program was built with.
// Empty where the build made none (a cross build, which cannot run ICU).
std::span<const unsigned char> TailoredCollatorImage();

}  // namespace quorvel
