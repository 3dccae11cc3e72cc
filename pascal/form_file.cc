// The form files beside a unit, and the class a form file names.
#include "pascal/form_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "env/path_components.h"
#include "env/utf8_path.h"
#include "pascal/ascii_text.h"
#include "pascal/pascal_reader.h"

namespace quorvel {
namespace {

constexpr std::array<std::string_view, 4> kFormExtensions = {".dfm", ".lfm", ".fmx", ".xfm"};

// The spellings of an extension in every letter case: all lower first, then
// all upper, then the mixed ones.
std::vector<std::string> CaseVariants(std::string_view extension) {
  const size_t letters = extension.size() - 1;  // after the dot
  const unsigned all = (1u << letters) - 1;
  std::vector<unsigned> masks = {0, all};
  for (unsigned m = 1; m < all; ++m) masks.push_back(m);
  std::vector<std::string> variants;
  for (unsigned mask : masks) {
    std::string v(extension);
    for (size_t k = 0; k < letters; ++k) {
      if (mask & (1u << k)) v[k + 1] = static_cast<char>(v[k + 1] - 'a' + 'A');
    }
    variants.push_back(std::move(v));
  }
  return variants;
}

// True when a sorts before b with ASCII letters in lower case.
bool FoldedLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
  });
}

bool IsName(std::string_view s) {
  return !s.empty() && !(s[0] >= '0' && s[0] <= '9') &&
         std::all_of(s.begin(), s.end(), IsPascalNameChar);
}

// Reads `object|inherited|inline NAME: CLASS`, and an index such as "[2]"
// (which follows the class of an inherited component that changed its
// place), from the first line of a text form file.
std::optional<std::string> TextFormClass(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = text.substr(0, text.find_first_of("\r\n"));
  PascalState state;
  PascalLine line(text, state);
  PascalToken token;
  auto word = [&]() -> std::string_view {
    if (!line.Next(token) || token.kind != PascalToken::Kind::kWord) return {};
    return token.text;
  };
  const std::string_view keyword = word();
  if (!EqualsLower(keyword, "object") && !EqualsLower(keyword, "inherited") &&
      !EqualsLower(keyword, "inline")) {
    return std::nullopt;
  }
  if (!IsName(word())) return std::nullopt;
  if (!line.Next(token) || !token.Is(':')) return std::nullopt;
  const std::string_view class_name = word();
  if (!IsName(class_name)) return std::nullopt;
  if (line.Next(token)) {
    if (!token.Is('[')) return std::nullopt;
    do {
      if (!line.Next(token)) return std::nullopt;
    } while (!token.Is(']'));
    if (line.Next(token)) return std::nullopt;
  }
  return std::string(class_name);
}

// Reads the binary format front to back; every read checks the length.
class BinaryReader {
 public:
  explicit BinaryReader(std::string_view data) : rest_(data) {}
  bool Take(std::string_view bytes) {
    if (!rest_.starts_with(bytes)) return false;
    rest_.remove_prefix(bytes.size());
    return true;
  }
  bool Skip(size_t n) {
    if (rest_.size() < n) return false;
    rest_.remove_prefix(n);
    return true;
  }
  std::optional<unsigned char> Byte() {
    if (rest_.empty()) return std::nullopt;
    const auto b = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  std::optional<unsigned char> Peek() const {
    if (rest_.empty()) return std::nullopt;
    return static_cast<unsigned char>(rest_.front());
  }
  // A NUL-terminated string, consumed with its NUL.
  bool SkipCString() {
    size_t nul = rest_.find('\0');
    return nul != std::string_view::npos && Skip(nul + 1);
  }
  // A string prefixed with its length in one byte.
  std::optional<std::string_view> ShortString() {
    std::optional<unsigned char> length = Byte();
    if (!length || rest_.size() < *length) return std::nullopt;
    std::string_view s = rest_.substr(0, *length);
    rest_.remove_prefix(*length);
    return s;
  }

 private:
  std::string_view rest_;
};

// The resource header a 16-bit resource compiler writes before the stream:
// type RT_RCDATA (FF 0A 00), the name (FF and an ordinal, or a NUL-terminated
// string), two bytes of flags and four of size.
bool SkipResourceHeader(BinaryReader& reader) {
  if (!reader.Take(std::string_view("\xFF\x0A\x00", 3))) return true;
  if (reader.Peek() == 0xFF) {
    if (!reader.Skip(3)) return false;
  } else if (!reader.SkipCString()) {
    return false;
  }
  return reader.Skip(2 + 4);
}

std::optional<std::string> BinaryFormClass(std::string_view data) {
  BinaryReader reader(data);
  if (!SkipResourceHeader(reader) || !reader.Take("TPF0")) return std::nullopt;
  // An inherited or inline root starts with a prefix byte F0 | flags; with
  // the child-position flag (2) an integer value follows it.
  if (std::optional<unsigned char> prefix = reader.Peek(); prefix && (*prefix & 0xF0) == 0xF0) {
    reader.Skip(1);
    if (*prefix & 0x02) {
      std::optional<unsigned char> type = reader.Byte();
      const size_t size = !type ? 0 : *type == 2 ? 1 : *type == 3 ? 2 : *type == 4 ? 4 : 0;
      if (size == 0 || !reader.Skip(size)) return std::nullopt;
    }
  }
  std::optional<std::string_view> class_name = reader.ShortString();
  if (!class_name || !IsName(*class_name)) return std::nullopt;
  std::optional<std::string_view> object_name = reader.ShortString();
  if (!object_name) return std::nullopt;
  return std::string(*class_name);
}

}  // namespace

std::vector<std::string> FindFormFiles(Env& env, const std::string& unit,
                                       const std::vector<DirectoryEntry>* entries) {
  std::vector<std::string> found;
  std::optional<std::filesystem::path> parsed;  // the unit's name as a path, once asked for
  const auto base = [&]() -> const std::filesystem::path& {
    if (!parsed) parsed = PathFromUtf8(unit);
    return *parsed;
  };
  // The unit's name in its folder without its extension, as replace_extension
  // leaves it: up to its last dot, unless that is its first character or it
  // is "..".
  const std::string_view leaf_of_unit = std::string_view(unit).substr(LastComponentStart(unit));
  const size_t dot = leaf_of_unit.rfind('.');
  const std::string stem(dot == std::string_view::npos || dot == 0 || leaf_of_unit == ".."
                             ? leaf_of_unit
                             : leaf_of_unit.substr(0, dot));
  for (std::string_view extension : kFormExtensions) {
    if (entries != nullptr) {
      // The entries named as the lower-case spelling is, but for case.
      const std::string leaf = stem + std::string(extension);
      const auto [first, last] = std::equal_range(
          entries->begin(), entries->end(), DirectoryEntry{leaf, EntryKind::kOther},
          [](const DirectoryEntry& a, const DirectoryEntry& b) {
            return FoldedLess(a.name, b.name);
          });
      if (first == last) continue;
      const std::string name =
          Utf8FromPath(std::filesystem::path(base()).replace_extension(extension));
      const auto exact = std::find_if(first, last, [&](const auto& e) { return e.name == leaf; });
      if (exact != last && exact->kind != EntryKind::kLink && name != unit) {
        found.push_back(name);
        continue;
      }
    }
    for (const std::string& variant : CaseVariants(extension)) {
      const std::string name =
          Utf8FromPath(std::filesystem::path(base()).replace_extension(variant));
      if (name == unit) continue;
      if (env.Stat(name, Links::kFollow)) {
        found.push_back(name);
        break;  // one spelling per extension: a file system that ignores case finds each
      }
    }
  }
  return found;
}

void SortForFormFiles(std::vector<DirectoryEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    if (FoldedLess(a.name, b.name)) return true;
    return !FoldedLess(b.name, a.name) && a.name < b.name;
  });
}

std::optional<std::string> FormClassName(std::string_view contents) {
  std::string_view tpf0 = "TPF0";
  if (contents.starts_with(tpf0) || contents.starts_with(std::string_view("\xFF\x0A\x00", 3))) {
    return BinaryFormClass(contents);
  }
  return TextFormClass(contents);
}

std::optional<std::string> ReadFormClassName(Env& env, const std::string& name, Status* status) {
  std::string head;
  *status = env.ReadFileHead(name, kFormHeaderBytes + 1, &head);
  if (!status->ok()) return std::nullopt;
  // A file that goes on past the bound ends here in a byte that can follow
  // no part of a header, so that a name or a line the bound cuts is not taken.
  if (head.size() > kFormHeaderBytes) head.back() = '!';
  return FormClassName(head);
}

}  // namespace quorvel
