#include "declaration_block.h"

#include <algorithm>
#include <array>

namespace quorvel {
namespace {

constexpr std::string_view kClassMarker = "class(TForm)";
constexpr std::string_view kEndMarkers[] = {"procedure", "private"};

constexpr std::array<std::string_view, 14> kSectionWords = {
    "end",        "public",   "protected", "published", "strict", "function", "constructor",
    "destructor", "property", "class",     "operator",  "type",   "var",      "const",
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
  std::string_view word = rest.substr(0, length);
  return std::any_of(kSectionWords.begin(), kSectionWords.end(),
                     [&](std::string_view w) { return EqualsIgnoringCase(word, w); });
}

std::optional<DeclarationBlock> FindDeclarationBlock(const std::vector<std::string_view>& lines) {
  // Signed, as -1 means "not found yet" and last may lie before first.
  std::ptrdiff_t first = -1;
  std::ptrdiff_t last = -1;
  std::ptrdiff_t section = -1;  // the first line after the class line that starts a section
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto i = static_cast<std::ptrdiff_t>(k);
    std::string_view examined = lines[k].substr(0, kExaminedLength);
    if (first >= 0 && section < 0 && StartsClassSection(lines[k])) section = i;
    if (first < 0 && examined.find(kClassMarker) != std::string_view::npos) first = i + 1;
    for (std::string_view marker : kEndMarkers) {
      if (last < 0 && examined.find(marker) != std::string_view::npos) last = i - 1;
    }
  }
  if (section >= 0 && (last < 0 || section - 1 < last)) last = section - 1;
  if (first < 0 || last <= first) return std::nullopt;
  return DeclarationBlock{static_cast<size_t>(first), static_cast<size_t>(last)};
}

}  // namespace quorvel
