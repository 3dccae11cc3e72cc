#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_span.h"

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
// other than its fields (see StartsClassSection). Markers are matched byte
// for byte, within the examined length. Nothing when there is no class line
// or the block would hold fewer than two lines.
std::optional<DeclarationBlock> FindDeclarationBlock(LineSpan lines);

// True when line starts a part of a form class that is not a field: its first
// word, after blanks, is end, public, protected, published, private, strict,
// procedure, function, constructor, destructor, property, class, operator,
// type, var or const (in any case), or it begins with "{$" or "[".
bool StartsClassSection(std::string_view line);

// True when line declares the class `name`: `name = class(`, with any letter
// case, blanks (space or tab) and comments that close on the line around
// each part, "sealed" or "abstract" after "class", and "type" before `name`.
bool DeclaresClass(std::string_view line, std::string_view name);

// True when line declares a class whose ancestor is one of `ancestors`:
// `T = class(NAME)`, or `class(NAME, ...)` with interfaces, written as
// DeclaresClass allows.
bool DeclaresClassDerivedFrom(std::string_view line, const std::vector<std::string>& ancestors);

// The index of the first of lines that declares the class `name` (see
// DeclaresClass); nothing when none does.
std::optional<size_t> FindClassLine(LineSpan lines, std::string_view name);

// The index of the first of lines that declares a class derived from one of
// `ancestors` (see DeclaresClassDerivedFrom); nothing when none does.
std::optional<size_t> FindClassLineDerivedFrom(LineSpan lines,
                                               const std::vector<std::string>& ancestors);

// The block of the class declared on line `class_line`: from the next line to
// the line before the first later one that contains "procedure" or "private"
// within the examined length or starts a class section. Lines above the class
// line do not count. Nothing when no such line follows or the block would
// hold fewer than two lines.
std::optional<DeclarationBlock> BlockAfterClassLine(LineSpan lines, size_t class_line);

}  // namespace quorvel
