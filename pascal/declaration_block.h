// Where a form unit's declaration block lies, the items it is made of, and
// why a block may be left unsorted to keep the unit whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "env/error.h"
#include "pascal/line_span.h"
#include "pascal/pascal_reader.h"

namespace quorvel {

// What an item of a block holds when it holds no code.
enum class ItemKind : std::uint8_t {
  kBlank,    // one line of blanks
  kComment,  // comments only
  kRegion,   // comments that open with a {%region ...} or {%endregion ...} marker
};

// An item that holds no code: where it starts, counted from the block's
// first line, and what it holds.
struct MarkedItem {
  size_t start = 0;
  ItemKind kind = ItemKind::kComment;
  bool operator==(const MarkedItem&) const = default;
};

// An item that may stay where it is but neither move nor have another item
// moved past it: where it starts, counted from the block's first line, and
// why a sort that moves it is refused.
struct UnmovableItem {
  size_t start = 0;
  Unsortable reason = Unsortable::kNotFields;
  bool operator==(const UnmovableItem&) const = default;
};

// The lines a form class declares its components on: first..last, inclusive,
// made of items that move whole when the block sorts.
struct DeclarationBlock {
  size_t first = 0;
  size_t last = 0;
  // Where each item starts, counted from `first`, ascending, when some item
  // spans several lines; empty when each item is one line.
  std::vector<size_t> items;
  // The items that hold no code, and those that must not move, ascending.
  std::vector<MarkedItem> marked;
  std::vector<UnmovableItem> unmovable;
  // Items that must keep their order: (a, b) when the item starting at a
  // declares names (an enumeration's) that the later item at b uses, both
  // counted from `first` (see NameUses).
  std::vector<std::pair<size_t, size_t>> name_uses;
  // Read where comments do not nest: some comment up to the block's end held
  // its own opener (see PascalState::opener_in_comment).
  bool opener_in_comment = false;
  size_t size() const { return last - first + 1; }
  bool operator==(const DeclarationBlock&) const = default;
};

// Markers are sought in the first kExaminedLength bytes of a line only.
inline constexpr size_t kExaminedLength = 80;

// Thrown by the block searches below when they find a block that would
// break its unit if sorted: why, and the index of the line to name (the
// item's first, or the class line for kHeaderOpen).
class UnsortableBlock : public std::exception {
 public:
  UnsortableBlock(Unsortable reason, size_t line) : reason_(reason), line_(line) {}
  Unsortable reason() const { return reason_; }
  size_t line() const { return line_; }
  const char* what() const noexcept override { return "unsortable declaration block"; }

 private:
  Unsortable reason_;
  size_t line_;
};

// Finds the declaration block of a unit's lines, read as Pascal from the
// first line: it begins on the line after the class line, the first line
// that holds "class(TForm)" in code within the examined length and whose
// class does not close on that line: in code, neither `;` follows the
// marker at once nor the word `end` later on the line. It ends on the line
// before the first line of the unit that contains "procedure" or "private"
// within the examined length, or the first line after the class line that
// starts a class section (see StartsClassSection); markers are matched byte
// for byte. Nothing when there is no class line or the block would hold
// fewer than two lines. Its items are those of ReadItems. Comments nest when
// `nests`; no line of a multi-line string is a class line or an end line.
// Throws UnsortableBlock when the block cannot be sorted safely.
std::optional<DeclarationBlock> FindDeclarationBlock(LineSpan lines, bool nests = false);

// True when line starts a part of a form class that is not a field: its first
// word, after blanks, is end, public, protected, published, private, strict,
// procedure, function, constructor, destructor, property, class, operator,
// type, var or const (in any case), or it begins with "{$" or "[".
bool StartsClassSection(std::string_view line);

// True when line, read in code from its start, declares a class: a name
// (with generic parameters, "type" before it), "=" and "class", neither a
// forward "class;" nor "class of".
bool DeclaresClass(std::string_view line);

// True when line, read in code from its start, declares the class `name`:
// `name = class(`, with any letter case, blanks and comments around each
// part, "sealed" or "abstract" after "class", and "type" before `name`;
// comments nest when `nests`.
bool DeclaresClass(std::string_view line, std::string_view name, bool nests = false);

// True when line declares a class whose ancestor is one of `ancestors`:
// `T = class(NAME)`, or `class(NAME, ...)` with interfaces, written as
// DeclaresClass allows.
bool DeclaresClassDerivedFrom(std::string_view line, const std::vector<std::string>& ancestors,
                              bool nests = false);

// A class header found among a unit's lines: its first line, the line on
// which its parenthesis closes, and the reader's state after that line.
struct ClassHeader {
  size_t line = 0;
  size_t last_line = 0;
  PascalState after;
};

// The first class header, in code, that declares the class `name` (see
// DeclaresClass) and whose class does not close on the header's last line;
// nothing when there is none. A header whose parenthesis never closes ends
// on the last line. Comments nest when `nests`.
std::optional<ClassHeader> FindClassLine(LineSpan lines, std::string_view name, bool nests = false);

// The same for the first class derived from one of `ancestors` (see
// DeclaresClassDerivedFrom).
std::optional<ClassHeader> FindClassLineDerivedFrom(LineSpan lines,
                                                    const std::vector<std::string>& ancestors,
                                                    bool nests = false);

// The block of the class whose header is `header`: from the line after its
// last line to the line before the first later one that contains
// "procedure" or "private" within the examined length or starts a class
// section. Lines above do not count. Nothing when no such line follows or the
// block would hold fewer than two lines. Throws UnsortableBlock as
// FindDeclarationBlock does.
std::optional<DeclarationBlock> BlockAfterHeader(LineSpan lines, const ClassHeader& header);

// Splits lines[block.first..block.last] into items, reading from `state`
// (the state after the class header), and sets block.items, block.marked
// and block.unmovable: an item runs from a line to the first line after
// which the reader is at the top (see PascalState::AtTop) and the item's
// code is empty or ends with `;`. An item without code is marked: one line
// of blanks, a region marker or a comment. An item whose code is not field
// declarations (names, optionally &-escaped, separated by commas, a colon, a
// type and `;`) is unmovable for kNotFields, one that holds a compiler
// directive for kDirective. Sets block.name_uses (NameUses) when some item
// holds an enumeration: `(` right after `:` or `of`. Throws
// UnsortableBlock(kRunsPastEnd) for an item that runs past `last`.
void ReadItems(LineSpan lines, PascalState state, DeclarationBlock& block);

// The pairs of DeclarationBlock::name_uses of `block`, whose items are
// read, reading its lines from `state`: an item declares the names that
// stand first in an enumeration or after its commas, and uses every word of
// its code, in any letter case.
std::vector<std::pair<size_t, size_t>> NameUses(LineSpan lines, const DeclarationBlock& block,
                                                PascalState state);

}  // namespace quorvel
