#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

// The lines a form class declares its components on: first..last, inclusive.
struct DeclarationBlock {
  size_t first = 0;
  size_t last = 0;
  size_t size() const { return last - first + 1; }
};

// Markers are sought in the first kExaminedLength bytes of a line only.
inline constexpr size_t kExaminedLength = 80;

// Finds the declaration block of a unit's lines: it begins on the line after
// the first that contains "class(TForm)" and ends on the line before the
// first line of the unit that contains "procedure" or "private". It also ends
// before the first line after the class line that starts a part of the class
// other than its fields: one whose first word is end, public, protected,
// published, strict, function, constructor, destructor, property, class,
// operator, type, var or const (in any case), or that begins with "{$" or
// "[". Markers are matched byte for byte, within the examined length.
// Nothing when there is no class line or the block would hold fewer than two
// lines.
std::optional<DeclarationBlock> FindDeclarationBlock(const std::vector<std::string_view>& lines);

// True when line starts a part of a form class that is not a field, as above.
bool StartsClassSection(std::string_view line);

}  // namespace quorvel
