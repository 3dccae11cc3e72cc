#include "declaration_block.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "parallel.h"

namespace quorvel {
namespace {

constexpr std::string_view kClassMarker = "class(TForm)";
constexpr std::string_view kEndMarkers[] = {"procedure", "private"};

constexpr std::array<std::string_view, 16> kSectionWords = {
    "end",       "public",   "protected",   "published",  "private",  "strict",
    "procedure", "function", "constructor", "destructor", "property", "class",
    "operator",  "type",     "var",         "const",
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Letters, digits and the underscore: what a word is made of. ASCII only,
// whatever the locale.
constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = true;
  t['_'] = true;
  return t;
}();

bool IsWordChar(char c) { return kWordChars[static_cast<unsigned char>(c)]; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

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

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

bool StartsClassSection(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::string_view rest = line.substr(start);
  if (rest.starts_with("{$") || rest.starts_with("[")) return true;
  size_t length = 0;
  while (length < rest.size() && IsWordChar(rest[length])) ++length;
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
// lines.size(). A long block is searched on several threads, a round of
// pieces at a time, so that the search stops soon after the block's end.
size_t FindBlockEnd(LineSpan lines, size_t from) {
  constexpr size_t kAlone = 4096;  // searched on this thread first
  const size_t alone_end = std::min(lines.size(), from + kAlone);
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

}  // namespace

std::optional<DeclarationBlock> FindDeclarationBlock(LineSpan lines) {
  // The class line, and no end marker up to it: one there ends the block
  // before it begins. One on the first line of all ends nothing, as it would
  // end the block before line 0.
  size_t class_line = 0;
  for (;; ++class_line) {
    if (class_line == lines.size()) return std::nullopt;
    const std::string_view examined = lines[class_line].substr(0, kExaminedLength);
    if (class_line > 0 && HoldsEndMarker(examined)) return std::nullopt;
    if (examined.find(kClassMarker) != std::string_view::npos) break;
  }
  // The block ends before the first later line with an end marker or that
  // starts a section of the class.
  const size_t first = class_line + 1;
  const size_t end = FindBlockEnd(lines, first);
  if (end == lines.size() || end < first + 2) return std::nullopt;
  return DeclarationBlock{first, end - 1};
}

namespace {

// Identifiers may hold letters beyond ASCII: any byte from 0x80 up counts.
bool IsNameChar(char c) { return IsWordChar(c) || static_cast<unsigned char>(c) >= 0x80; }

// What a class declaration line is made of, consumed from the front of a
// line: blanks, words and single characters.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  // Skips blanks and comments that close on the line: { ... } and (* ... *).
  void SkipBlanks() {
    for (;;) {
      while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
      if (!SkipComment("{", "}") && !SkipComment("(*", "*)")) return;
    }
  }
  // The identifier at the front, consumed.
  std::string_view Word() {
    size_t n = 0;
    while (n < rest_.size() && IsNameChar(rest_[n])) ++n;
    std::string_view word = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return word;
  }
  // A dotted name at the front (Vcl.Forms.TForm), consumed.
  std::string_view QualifiedName() {
    size_t n = 0;
    while (n < rest_.size() && (IsNameChar(rest_[n]) || rest_[n] == '.')) ++n;
    std::string_view name = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return name;
  }
  // Consumes the comment at the front that opens with `open` and closes with
  // `close`; false, consuming nothing, when there is none.
  bool SkipComment(std::string_view open, std::string_view close) {
    if (!rest_.starts_with(open)) return false;
    size_t end = rest_.find(close, open.size());
    if (end == std::string_view::npos) return false;
    rest_.remove_prefix(end + close.size());
    return true;
  }
  // Consumes c when it is at the front.
  bool Take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

 private:
  std::string_view rest_;
};

// Reads the name a class declaration opens with, after blanks and a "type"
// that opens the section on the same line.
std::string_view TakeDeclaredName(LineReader& reader) {
  reader.SkipBlanks();
  std::string_view word = reader.Word();
  if (!EqualsIgnoringCase(word, "type")) return word;
  reader.SkipBlanks();
  return reader.Word();
}

// Reads "= class(" after a class name, with blanks around each part, and
// "sealed" or "abstract" before the parenthesis.
bool TakeClassOpening(LineReader& reader) {
  reader.SkipBlanks();
  if (!reader.Take('=')) return false;
  reader.SkipBlanks();
  if (!EqualsIgnoringCase(reader.Word(), "class")) return false;
  reader.SkipBlanks();
  if (reader.Take('(')) return true;
  std::string_view modifier = reader.Word();
  if (!EqualsIgnoringCase(modifier, "sealed") && !EqualsIgnoringCase(modifier, "abstract")) {
    return false;
  }
  reader.SkipBlanks();
  return reader.Take('(');
}

template <typename Declares>
std::optional<size_t> FindFirstLine(LineSpan lines, const Declares& declares) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (declares(lines[i])) return i;
  }
  return std::nullopt;
}

}  // namespace

bool DeclaresClass(std::string_view line, std::string_view name) {
  LineReader reader(line);
  std::string_view word = TakeDeclaredName(reader);
  return !word.empty() && EqualsIgnoringCase(word, name) && TakeClassOpening(reader);
}

bool DeclaresClassDerivedFrom(std::string_view line, const std::vector<std::string>& ancestors) {
  LineReader reader(line);
  if (TakeDeclaredName(reader).empty() || !TakeClassOpening(reader)) return false;
  reader.SkipBlanks();
  std::string_view ancestor = reader.QualifiedName();
  reader.SkipBlanks();
  if (ancestor.empty() || !(reader.Take(')') || reader.Take(','))) return false;
  return std::any_of(ancestors.begin(), ancestors.end(),
                     [&](const std::string& a) { return EqualsIgnoringCase(ancestor, a); });
}

std::optional<size_t> FindClassLine(LineSpan lines, std::string_view name) {
  return FindFirstLine(lines, [&](std::string_view line) { return DeclaresClass(line, name); });
}

std::optional<size_t> FindClassLineDerivedFrom(LineSpan lines,
                                               const std::vector<std::string>& ancestors) {
  return FindFirstLine(
      lines, [&](std::string_view line) { return DeclaresClassDerivedFrom(line, ancestors); });
}

std::optional<DeclarationBlock> BlockAfterClassLine(LineSpan lines, size_t class_line) {
  for (size_t i = class_line + 1; i < lines.size(); ++i) {
    std::string_view examined = lines[i].substr(0, kExaminedLength);
    const bool marker =
        std::any_of(std::begin(kEndMarkers), std::end(kEndMarkers),
                    [&](std::string_view m) { return examined.find(m) != std::string_view::npos; });
    if (!marker && !StartsClassSection(lines[i])) continue;
    // The block is class_line + 1 .. i - 1 and must hold two lines.
    if (i < class_line + 3) return std::nullopt;
    return DeclarationBlock{class_line + 1, i - 1};
  }
  return std::nullopt;
}

}  // namespace quorvel
