#pragma once

// Unified diffs of a unit's text before and after its sort (--diff).

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace quorvel {

// How a diff is printed.
struct DiffStyle {
  size_t context = 3;  // lines of context around each change
  bool color = false;  // ANSI colours as git's defaults: headers bold, hunk lines cyan,
                       //   removed lines red, added lines green
};

// Marks a line of `after` that is a copy of no line of `before`.
inline constexpr uint32_t kNoCopy = UINT32_MAX;

// Writes to `stream` a unified diff from the text `before` to the text
// `after`, under the header "--- name" and "+++ name" (a TAB after a name
// with a space; C quotes around one with a control character or a blank at
// either end, as git writes them), with `style.context` lines of context
// around each change, as GNU diff -u prints it; so patch(1) turns `before`
// into `after`. Each hunk's header ends, as git's function context, with the
// class line the hunk's first change falls under: the nearest line at or
// above it that declares a class ("TForm1 = class(TForm)"), as it is but its
// line end and at most 80 bytes. Lines are split after each LF, as diff and
// patch split them, and printed with their own bytes (a CR before the LF
// included); a last line without an LF is followed by "\ No newline at end
// of file". Nothing when the texts are equal. It is written in pieces, never
// held whole.
//
// Past the lines the texts share at the start and at the end, a small rest
// gets a shortest edit script, a large one is shown as replaced whole. With
// `copies`, a large rest is compared by which line of `after` is a copy of
// which line of `before`, not by their text: copies[j] names the line of
// `before` (split after LF) that line j of `after` holds the same bytes as,
// or is kNoCopy; no line of `before` is named twice; lines past its end are
// no copies. The lines that stay are then a longest run of copies in the
// same order, found in O(n log n); equal lines that are not copies show as
// changed. patch(1) still turns `before` into `after`.
void WriteUnifiedDiff(std::ostream& stream, std::string_view name, std::string_view before,
                      std::string_view after, const std::vector<uint32_t>* copies = nullptr,
                      const DiffStyle& style = {});

}  // namespace quorvel
