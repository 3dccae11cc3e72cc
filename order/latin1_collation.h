#pragma once

// The comparison of lines of ASCII and Latin-1 letters without ICU, in the
// tailored order.

#include <string_view>

#include "order/ascii_collation.h"
#include "pascal/text_encoding.h"

namespace quorvel {

// True when every character of line, read in encoding, is ASCII or a
// Latin-1 letter (U+00C0-U+00FF but the signs U+00D7 and U+00F7).
bool IsLatin1Letters(std::string_view line, TextEncoding encoding);

// Compares two such lines as the tailored ICU collator's keys with their
// case-folded text (IcuCollator::AppendKey) do: negative, zero or positive.
// A letter weighs as its base letter (ae and ss for the ligatures, after z
// for thorn), then its accent at the secondary level. Throws
// LineTooLongToCollate for a line longer than kMaxCollatedLine.
int CompareLatin1(std::string_view a, std::string_view b, TextEncoding encoding);

// The primary weights of such a line after its first `skip` ones, the next
// kAsciiPrefixWeights packed as PrefixOf packs them: if the prefix of a is
// below b's (with the same skip), then CompareLatin1(a, b) < 0. Throws as
// CompareLatin1 does.
KeyPrefix Latin1PrefixOf(std::string_view line, TextEncoding encoding, size_t skip = 0);

}  // namespace quorvel
