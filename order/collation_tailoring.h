#pragma once

// The tailoring both comparisons follow, the ASCII one (ascii_collation.h)
// and ICU's (icu_collation.h): one list each, in their order.

#include <string_view>

namespace quorvel {

// The characters that sort after space, in this order, before the digits.
inline constexpr std::string_view kTailoredOrder = " \t\n\v\f\r!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

// The characters that weigh nothing at the primary level, in the order
// their secondary weights take: ASCII controls, the C1 controls that
// Windows-1252 leaves undefined, apostrophe, hyphen, en and em dash.
inline constexpr std::u16string_view kSecondaryOnly =
    u"\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b"
    u"\x1c\x1d\x1e\x1f\x7f\x81\x8d\x8f\x90\x9d'-\u2013\u2014";

}  // namespace quorvel
