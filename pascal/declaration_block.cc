// Finds a form unit's declaration block: its class line, or the header of a
// named class, and the line the block ends before.
#include "pascal/declaration_block.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <unordered_set>

#include "env/parallel.h"
#include "pascal/ascii_text.h"
#include "pascal/large_unit.h"

namespace quorvel {
namespace {

constexpr std::string_view kClassMarker = "class(TForm)";
constexpr std::string_view kEndMarkers[] = {"procedure", "private"};

constexpr std::array<std::string_view, 16> kSectionWords = {
    "end",       "public",   "protected",   "published",  "private",  "strict",
    "procedure", "function", "constructor", "destructor", "property", "class",
    "operator",  "type",     "var",         "const",
};

// True when `examined` holds an end marker. Both begin with 'p', so one
// search for that letter serves them.
bool HoldsEndMarker(std::string_view examined) {
  static_assert(kEndMarkers[0][0] == 'p' && kEndMarkers[1][0] == 'p');
  for (size_t at = examined.find('p'); at != std::string_view::npos;
       at = examined.find('p', at + 1)) {
    std::string_view rest = examined.substr(at);
    if (rest.starts_with(kEndMarkers[0]) || rest.starts_with(kEndMarkers[1])) return true;
  }
  return false;
}

// The shortest and the longest section word.
constexpr size_t kShortestSectionWord = 3, kLongestSectionWord = 11;
static_assert(std::all_of(kSectionWords.begin(), kSectionWords.end(), [](std::string_view w) {
  return w.size() >= kShortestSectionWord && w.size() <= kLongestSectionWord;
}));

}  // namespace

bool StartsClassSection(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::string_view rest = line.substr(start);
  if (rest.starts_with("{$") || rest.starts_with("[")) return true;
  const size_t length = pascal_detail::NameRunEnd(rest.data(), 0, rest.size());
  if (length < kShortestSectionWord || length > kLongestSectionWord) return false;
  std::string_view word = rest.substr(0, length);
  return std::any_of(kSectionWords.begin(), kSectionWords.end(),
                     [&](std::string_view w) { return EqualsIgnoringCase(word, w); });
}

namespace {

// True when `line`, after the class line, ends the block.
bool EndsBlock(std::string_view line) {
  return HoldsEndMarker(line.substr(0, kExaminedLength)) || StartsClassSection(line);
}

// The first line of lines[from, lines.size()) that ends the block, or
// lines.size(). In a large unit (see large_unit.h) a long block is searched
// on several threads, a round of pieces at a time, so that the search stops
// soon after the block's end.
size_t FindBlockEnd(LineSpan lines, size_t from) {
  constexpr size_t kAlone = 4096;  // searched on this thread first
  const size_t alone_end =
      TakesLargePath(lines.size()) ? std::min(lines.size(), from + kAlone) : lines.size();
  for (size_t k = from; k < alone_end; ++k) {
    if (EndsBlock(lines[k])) return k;
  }
  const size_t pieces_a_round = 4 * parallel::Workers();
  for (size_t round = alone_end; round < lines.size();) {
    const size_t round_end = std::min(lines.size(), round + pieces_a_round * parallel::kGrain);
    std::atomic<size_t> found{round_end};
    parallel::ForPieces(round_end - round, [&](size_t begin, size_t end) {
      for (size_t k = round + begin; k < round + end && k < found.load(std::memory_order_relaxed);
           ++k) {
        if (EndsBlock(lines[k])) {
          // Keep the earliest: pieces end in any order.
          for (size_t seen = found.load(); k < seen && !found.compare_exchange_weak(seen, k);) {
          }
          return;
        }
      }
    });
    if (found.load() < round_end) return found.load();
    round = round_end;
  }
  return lines.size();
}

// `end`, the first line of lines[from, lines.size()) that ends the block by
// its text, or the first such line after it that is no line of a multi-line
// string, read from `state` at `from`.
size_t EndPastStrings(LineSpan lines, size_t from, size_t end, PascalState state) {
  bool quotes = false;
  for (size_t k = from; k < end && !quotes; ++k) {
    quotes = lines[k].find("\'\'\'") != std::string_view::npos;
  }
  if (!quotes) return end;
  for (size_t k = from; k < lines.size(); ++k) {
    if (k == end) {
      if (state.comment != PascalState::Comment::kString) return end;
      end = FindBlockEnd(lines, k + 1);
    }
    ReadPascalLine(lines[k], state);
  }
  return end;
}

// Reads the rest of a line after a class header's closing parenthesis; true
// when the class closes there: `;` comes at once, or the word `end` follows
// in code.
bool ClosesClass(PascalLine& line) {
  PascalToken token;
  if (!line.Next(token)) return false;
  bool closes = token.Is(';') || token.IsWord("end");
  while (line.Next(token)) closes = closes || token.IsWord("end");
  return closes;
}

// Reads `line` from `state`, which it leaves at the line's end; true when
// the line opens the form class: "class(TForm)" stands in `examined` in
// code, and the class does not close on the line.
bool OpensFormClass(std::string_view line, std::string_view examined, PascalState& state) {
  for (size_t at = examined.find(kClassMarker); at != std::string_view::npos;
       at = examined.find(kClassMarker, at + 1)) {
    PascalState from = state;
    PascalLine reader(line, from);
    PascalToken token;
    bool in_code = false;
    while (reader.Next(token)) {
      if (token.at + token.text.size() <= at) continue;
      in_code = token.at <= at && token.kind != PascalToken::Kind::kString;
      break;
    }
    if (!in_code) continue;
    // On to the marker's closing parenthesis, then what follows it.
    const size_t header_end = at + kClassMarker.size();
    while (token.at + token.text.size() < header_end && reader.Next(token)) {
    }
    const bool closes = ClosesClass(reader);
    state = from;
    return !closes;
  }
  ReadPascalLine(line, state);
  return false;
}

}  // namespace

std::optional<DeclarationBlock> FindDeclarationBlock(LineSpan lines, bool nests) {
  // The class line, and no end marker up to it: one there ends the block
  // before it begins. One on the first line of all ends nothing, as it would
  // end the block before line 0. A line inside a multi-line string is text.
  PascalState state;
  state.nests = nests;
  size_t class_line = 0;
  for (;; ++class_line) {
    if (class_line == lines.size()) return std::nullopt;
    const std::string_view line = lines[class_line];
    const std::string_view examined = line.substr(0, kExaminedLength);
    if (class_line > 0 && state.comment != PascalState::Comment::kString &&
        HoldsEndMarker(examined)) {
      return std::nullopt;
    }
    if (examined.find(kClassMarker) == std::string_view::npos) {
      ReadPascalLine(line, state);
    } else if (OpensFormClass(line, examined, state)) {
      break;
    }
  }
  // The block ends before the first later line with an end marker or that
  // starts a section of the class.
  const size_t first = class_line + 1;
  const size_t end = EndPastStrings(lines, first, FindBlockEnd(lines, first), state);
  if (end == lines.size() || end < first + 2) return std::nullopt;
  if (!state.AtTop()) throw UnsortableBlock(Unsortable::kHeaderOpen, class_line);
  DeclarationBlock block{first, end - 1, {}, {}, {}, {}};
  ReadItems(lines, state, block);
  return block;
}

namespace {

// Reads the name a class declaration opens with, after a "type" that opens
// the section on the same line.
std::string_view TakeDeclaredName(PascalLine& line) {
  PascalToken token;
  if (!line.Next(token) || token.kind != PascalToken::Kind::kWord) return {};
  if (!token.IsWord("type")) return token.text;
  if (!line.Next(token) || token.kind != PascalToken::Kind::kWord) return {};
  return token.text;
}

// What the start of a class declaration says.
struct ClassOpening {
  std::string_view name;
  bool generic = false;    // generic parameters follow the name
  bool ancestors = false;  // `(` follows "class", "sealed" or "abstract"
  bool body = false;       // neither a forward "class;" nor "class of"
};

// Reads `NAME = class` from the line's start, with generic parameters after
// NAME and "sealed" or "abstract" after "class".
std::optional<ClassOpening> TakeClassOpening(PascalLine& line) {
  ClassOpening opening;
  opening.name = TakeDeclaredName(line);
  if (opening.name.empty()) return std::nullopt;
  PascalToken token;
  if (!line.Next(token)) return std::nullopt;
  if (token.Is('<')) {
    opening.generic = true;
    while (line.Next(token) && !token.Is('>')) {
    }
    if (!line.Next(token)) return std::nullopt;
  }
  if (!token.Is('=') || !line.Next(token) || !token.IsWord("class")) return std::nullopt;
  if (!line.Next(token)) {
    opening.body = true;
    return opening;
  }
  if (token.Is(';') || token.IsWord("of")) return opening;
  opening.body = true;
  if (token.IsWord("sealed") || token.IsWord("abstract")) {
    if (!line.Next(token)) return opening;
  }
  opening.ancestors = token.Is('(');
  return opening;
}

// The opening of a class with ancestors and no generic parameters that
// `line` starts with, read from its start; nothing when there is none.
std::optional<ClassOpening> FormClassOpening(PascalLine& line) {
  std::optional<ClassOpening> opening = TakeClassOpening(line);
  if (!opening || opening->generic || !opening->ancestors) return std::nullopt;
  return opening;
}

// Reads the class header that opens lines[i], from `state`: up to its
// closing parenthesis, over several lines if need be, then the rest of the
// line that parenthesis is on. Sets *last to the line the
// header ends on (the last line when it never closes); true when the class
// stays open there.
bool ReadHeader(LineSpan lines, size_t i, PascalState& state, size_t* last) {
  const uint32_t outside = state.brackets;
  bool opened = false;
  for (*last = i; *last < lines.size(); ++*last) {
    PascalLine line(lines[*last], state);
    PascalToken token;
    while (line.Next(token)) {
      if (token.Is('(')) opened = true;
      if (opened && token.Is(')') && state.brackets == outside) return !ClosesClass(line);
    }
  }
  *last = lines.size() - 1;
  return true;
}

template <typename Declares>
std::optional<ClassHeader> FindHeader(LineSpan lines, bool nests, const Declares& declares) {
  PascalState state;
  state.nests = nests;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (state.comment != PascalState::Comment::kNone || !declares(lines[i])) {
      ReadPascalLine(lines[i], state);
      continue;
    }
    ClassHeader header{i, i, {}};
    if (ReadHeader(lines, i, state, &header.last_line)) {
      header.after = state;
      return header;
    }
    i = header.last_line;
  }
  return std::nullopt;
}

}  // namespace

bool DeclaresClass(std::string_view line) {
  PascalState state;
  PascalLine reader(line, state);
  const std::optional<ClassOpening> opening = TakeClassOpening(reader);
  return opening && opening->body;
}

bool DeclaresClass(std::string_view line, std::string_view name, bool nests) {
  // No class opens without its `=`: most lines are passed over at once.
  if (line.find('=') == std::string_view::npos) return false;
  PascalState state;
  state.nests = nests;
  PascalLine reader(line, state);
  const std::optional<ClassOpening> opening = FormClassOpening(reader);
  return opening && EqualsIgnoringCase(opening->name, name);
}

namespace {

// `names` in ASCII lower case, to be looked up in a time that does not grow
// with their number.
std::unordered_set<std::string> LowerNames(const std::vector<std::string>& names) {
  std::unordered_set<std::string> lower;
  for (const std::string& name : names) {
    std::string l = name;
    for (char& c : l) c = AsciiLower(c);
    lower.insert(std::move(l));
  }
  return lower;
}

// DeclaresClassDerivedFrom, with the ancestors as LowerNames gives them.
bool DeclaresClassDerivedFromLower(std::string_view line,
                                   const std::unordered_set<std::string>& ancestors, bool nests) {
  if (line.find('=') == std::string_view::npos) return false;  // as DeclaresClass
  PascalState state;
  state.nests = nests;
  PascalLine reader(line, state);
  if (!FormClassOpening(reader)) return false;
  // A dotted name (Vcl.Forms.TForm), then `)` or `,`.
  PascalToken token;
  if (!reader.Next(token) || token.kind != PascalToken::Kind::kWord) return false;
  const char* const begin = token.text.data();
  const char* end = begin + token.text.size();
  for (;;) {
    if (!reader.Next(token)) return false;
    if (token.Is(')') || token.Is(',')) break;
    if (!token.Is('.') || token.text.data() != end) return false;
    if (!reader.Next(token) || token.kind != PascalToken::Kind::kWord ||
        token.text.data() != end + 1) {
      return false;
    }
    end = token.text.data() + token.text.size();
  }
  std::string ancestor(begin, static_cast<size_t>(end - begin));
  for (char& c : ancestor) c = AsciiLower(c);
  return ancestors.contains(ancestor);
}

}  // namespace

bool DeclaresClassDerivedFrom(std::string_view line, const std::vector<std::string>& ancestors,
                              bool nests) {
  return DeclaresClassDerivedFromLower(line, LowerNames(ancestors), nests);
}

std::optional<ClassHeader> FindClassLine(LineSpan lines, std::string_view name, bool nests) {
  return FindHeader(lines, nests,
                    [&](std::string_view line) { return DeclaresClass(line, name, nests); });
}

std::optional<ClassHeader> FindClassLineDerivedFrom(LineSpan lines,
                                                    const std::vector<std::string>& ancestors,
                                                    bool nests) {
  const std::unordered_set<std::string> lower = LowerNames(ancestors);
  return FindHeader(lines, nests, [&](std::string_view line) {
    return DeclaresClassDerivedFromLower(line, lower, nests);
  });
}

std::optional<DeclarationBlock> BlockAfterHeader(LineSpan lines, const ClassHeader& header) {
  const size_t first = header.last_line + 1;
  if (first >= lines.size()) return std::nullopt;
  const size_t end = EndPastStrings(lines, first, FindBlockEnd(lines, first), header.after);
  if (end == lines.size() || end < first + 2) return std::nullopt;
  if (!header.after.AtTop()) throw UnsortableBlock(Unsortable::kHeaderOpen, header.line);
  DeclarationBlock block{first, end - 1, {}, {}, {}, {}};
  ReadItems(lines, header.after, block);
  return block;
}

}  // namespace quorvel
