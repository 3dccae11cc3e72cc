#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quorvel {

// A unified diff from the text `before` to the text `after`, under the header
// "--- name" and "+++ name" (a TAB after a name with a space, C quotes around
// one with a control character, as git writes them), with three lines of
// context around each change,
// as GNU diff -u prints it; so patch(1) turns `before` into `after`. Lines
// are split after each LF, as diff and patch split them, and printed with
// their own bytes (a CR before the LF included); a last line without an LF
// is followed by "\ No newline at end of file". Empty when the texts are
// equal.
//
// Small stretches get a shortest edit script. Larger ones are first split at
// lines that occur once on each side and keep their order (a patience diff),
// so that a block reordered at random costs time near linear in its size; a
// large stretch with no such line is shown as replaced whole.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after);

// Writes UnifiedDiff(name, before, after) to `stream` in pieces, never
// holding all of it.
void WriteUnifiedDiff(std::ostream& stream, std::string_view name, std::string_view before,
                      std::string_view after);

}  // namespace quorvel
