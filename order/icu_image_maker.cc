// quorvel-collator-image FILE: writes to FILE the C++ source of
// TailoredCollatorImage (icu_image.h), the image of the collator that the
// tailoring rules make, or with --none an empty one. Run while building.
#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "order/icu_rules.h"

namespace {

constexpr const char* kHead =
    "// Made by quorvel-collator-image while building: the tailored collator's image.\n"
    "#include \"order/icu_image.h\"\n\nnamespace quorvel {\n";

}  // namespace

int main(int argc, char** argv) {
  // The flag counts only ahead of a file name: a lone argument is taken as FILE, whatever it says.
  const bool none = argc == 3 && std::string(argv[1]) == "--none";
  if (argc != 2 && !none) {
    std::fputs("usage: quorvel-collator-image [--none] FILE\n", stderr);
    return 2;
  }
  std::vector<unsigned char> image;
  if (!none) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    const std::u16string& rules = quorvel::TailoringRules();
    UCollator* collator = ucol_openRules(rules.data(), static_cast<int32_t>(rules.size()),
                                         UCOL_DEFAULT, UCOL_SECONDARY, &parse_error, &status);
    if (U_SUCCESS(status)) {
      const int32_t size = ucol_cloneBinary(collator, nullptr, 0, &status);
      // The call with no buffer only measures, and ICU reports that as an overflow. It must be
      // cleared, since ICU calls do nothing when handed a failed status; any other failure stays
      // and is reported below.
      if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
      image.resize(static_cast<size_t>(size));
      ucol_cloneBinary(collator, image.data(), size, &status);
      ucol_close(collator);
    }
    // Checked before FILE is opened, so a failure in ICU leaves an existing file as it was.
    if (U_FAILURE(status)) {
      std::fprintf(stderr, "quorvel-collator-image: %s\n", u_errorName(status));
      return 1;
    }
  }
  std::ofstream out(argv[argc - 1]);
  out << kHead;
  // From an empty span, OpenFromImage returns null and a kAny collator is built from the rules.
  if (image.empty()) {
    out << "\nstd::span<const unsigned char> TailoredCollatorImage() { return {}; }\n";
  } else {
    // ucol_openBinary reads the image in place, so the array needs static lifetime to outlast the
    // collators opened from it.
    out << "namespace {\n\nalignas(16) const unsigned char kImage[] = {";
    for (size_t k = 0; k < image.size(); ++k) {
      // The cast prints each byte as a number, not a character; bytes 0, 16, 32 start new lines.
      out << (k % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(image[k]) << ",";
    }
    out << "\n};\n\n}  // namespace\n\n"
        << "std::span<const unsigned char> TailoredCollatorImage() { return kImage; }\n";
  }
  out << "\n}  // namespace quorvel\n";
  return out.good() ? 0 : 1;
}
