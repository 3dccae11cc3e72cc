// The comparison of lines of ASCII and Latin-1 letters without ICU.
#include "order/latin1_collation.h"

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "order/ascii_collation.h"
#include "order/collation_tailoring.h"
#include "order/icu_collation.h"
#include "pascal/ascii_text.h"

namespace quorvel {
namespace {

// One collation element: primary and secondary ranks, 0 for none.
struct Element {
  std::uint8_t primary = 0;
  std::uint8_t secondary = 0;
};

// The secondary ranks: the common weight, the ligatures' and eth's variant
// weight, the accents in root's order, then the tailored ignorables.
enum : std::uint8_t {
  kCommon = 1,
  kVariant,
  kAcute,
  kGrave,
  kCircumflex,
  kRing,
  kDiaeresis,
  kTilde,
  kStroke,
  kCedilla,
  kFirstIgnorable,
};

// A character's elements: at most two.
struct Elements {
  Element e[2];
  int count = 0;
};

std::uint8_t AsciiPrimary(char c) {
  return static_cast<std::uint8_t>(PrefixOf(std::string_view(&c, 1)).high >> 56);
}

// Elements of the characters U+0000-U+00FF that IsLatin1Letters accepts.
struct Table {
  std::array<Elements, 256> of{};
  std::array<bool, 256> letter{};  // of the range U+0080-U+00FF
};

Table MakeTable() {
  Table t;
  for (int c = 0; c < 128; ++c) {
    Elements& e = t.of[c];
    const std::uint8_t p = AsciiPrimary(static_cast<char>(c));
    if (p != 0) {
      e.e[0] = {p, kCommon};
      e.count = 1;
    }
  }
  std::uint8_t next = kFirstIgnorable;
  for (char16_t c : kSecondaryOnly) {
    if (c < 0x80) {
      t.of[c].e[0] = {0, next};
      t.of[c].count = 1;
    }
    ++next;
  }
  // The letters U+00C0-U+00DE, as base and accent; their small letters
  // (+0x20) weigh the same.
  struct Letter {
    char base;
    std::uint8_t accent;
  };
  static constexpr Letter kLetters[] = {
      {'a', kGrave},
      {'a', kAcute},
      {'a', kCircumflex},
      {'a', kTilde},
      {'a', kDiaeresis},
      {'a', kRing},
      {0, 0},
      {'c', kCedilla},
      {'e', kGrave},
      {'e', kAcute},
      {'e', kCircumflex},
      {'e', kDiaeresis},
      {'i', kGrave},
      {'i', kAcute},
      {'i', kCircumflex},
      {'i', kDiaeresis},
      {0, 0},
      {'n', kTilde},
      {'o', kGrave},
      {'o', kAcute},
      {'o', kCircumflex},
      {'o', kTilde},
      {'o', kDiaeresis},
      {0, 0},
      {'o', kStroke},
      {'u', kGrave},
      {'u', kAcute},
      {'u', kCircumflex},
      {'u', kDiaeresis},
      {'y', kAcute},
      {0, 0},
  };
  for (int k = 0; k < 31; ++k) {
    const Letter& l = kLetters[k];
    if (l.base == 0) continue;
    for (int c : {0xC0 + k, 0xE0 + k}) {
      t.of[c] = {{{AsciiPrimary(l.base), kCommon}, {0, l.accent}}, 2};
      t.letter[c] = true;
    }
  }
  const std::uint8_t a = AsciiPrimary('a'), e = AsciiPrimary('e');
  const std::uint8_t d = AsciiPrimary('d'), s = AsciiPrimary('s');
  const auto z = static_cast<std::uint8_t>(AsciiPrimary('z') + 1);
  for (int c : {0xC6, 0xE6}) t.of[c] = {{{a, kVariant}, {e, kCommon}}, 2};
  for (int c : {0xD0, 0xF0}) t.of[c] = {{{d, kVariant}, {}}, 1};
  for (int c : {0xDE, 0xFE}) t.of[c] = {{{z, kCommon}, {}}, 1};
  t.of[0xDF] = {{{s, kVariant}, {s, kCommon}}, 2};
  t.of[0xFF] = {{{AsciiPrimary('y'), kCommon}, {0, kDiaeresis}}, 2};
  for (int c : {0xC6, 0xE6, 0xD0, 0xF0, 0xDE, 0xFE, 0xDF, 0xFF}) t.letter[c] = true;
  return t;
}

const Table& Weights() {
  static const Table table = MakeTable();
  return table;
}

// Calls each(code) for each character of line, its code point (U+0000-U+00FF),
// and false at the first character outside the set; true, at once, when
// `each` returns false, as one that returns a bool may.
template <typename Each>
bool Decode(std::string_view line, TextEncoding encoding, Each each) {
  const Table& t = Weights();
  for (size_t k = 0; k < line.size(); ++k) {
    auto c = static_cast<unsigned char>(line[k]);
    if (c >= 0x80) {
      if (encoding == TextEncoding::kUtf8) {
        if (c != 0xC3 || k + 1 == line.size()) return false;
        const auto next = static_cast<unsigned char>(line[++k]);
        if (next < 0x80 || next > 0xBF) return false;
        c = static_cast<unsigned char>(next + 0x40);
      }
      if (!t.letter[c]) return false;
    }
    if constexpr (std::is_same_v<decltype(each(c)), bool>) {
      if (!each(c)) return true;  // `each` needs no more
    } else {
      each(c);
    }
  }
  return true;
}

// A line's elements and its case-folded text, as IcuCollator::AppendKey folds it.
struct Weighed {
  std::vector<Element> elements;
  std::string folded;
};

void Weigh(std::string_view line, TextEncoding encoding, Weighed& out) {
  // As long a line as ICU's comparison takes, no longer.
  if (line.size() > kMaxCollatedLine) throw LineTooLongToCollate("line too long to collate");
  const Table& t = Weights();
  out.elements.clear();
  out.folded.clear();
  Decode(line, encoding, [&](unsigned char c) {
    const Elements& e = t.of[c];
    for (int k = 0; k < e.count; ++k) out.elements.push_back(e.e[k]);
    unsigned char f = c;
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE))
      f = static_cast<unsigned char>(c + 0x20);
    if (encoding == TextEncoding::kWindows1252 || f < 0x80) {
      out.folded += static_cast<char>(f);
    } else if (f == 0xDF) {
      out.folded += "ss";
    } else {
      out.folded += static_cast<char>(0xC3);
      out.folded += static_cast<char>(f - 0x40);
    }
  });
}

int CompareLevel(const std::vector<Element>& a, const std::vector<Element>& b,
                 std::uint8_t Element::*level) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i].*level == 0) ++i;
    while (j < b.size() && b[j].*level == 0) ++j;
    if (i == a.size() || j == b.size()) return (i < a.size()) - (j < b.size());
    const int d = a[i].*level - b[j].*level;
    if (d != 0) return d;
    ++i;
    ++j;
  }
}

}  // namespace

KeyPrefix Latin1PrefixOf(std::string_view line, TextEncoding encoding, size_t skip) {
  if (line.size() > kMaxCollatedLine) throw LineTooLongToCollate("line too long to collate");
  const Table& t = Weights();
  AsciiPrefixPacker packer;
  Decode(line, encoding, [&](unsigned char c) {
    const Elements& e = t.of[c];
    for (int k = 0; k < e.count && packer.Room(); ++k) {
      const std::uint8_t w = e.e[k].primary;
      if (w == 0) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      packer.Add(w);
    }
    return packer.Room();  // a full prefix ends the line's reading
  });
  return packer.Prefix();
}

bool IsLatin1Letters(std::string_view line, TextEncoding encoding) {
  // ASCII bytes are always taken: the first byte beyond is where a look
  // begins, and the start of a character.
  size_t ascii = 0;
  for (; line.size() - ascii >= 8 && IsAscii(line.substr(ascii, 8)); ascii += 8) {
  }
  return Decode(line.substr(ascii), encoding, [](unsigned char) {});
}

int CompareLatin1(std::string_view a, std::string_view b, TextEncoding encoding) {
  thread_local Weighed wa, wb;
  Weigh(a, encoding, wa);
  Weigh(b, encoding, wb);
  if (int d = CompareLevel(wa.elements, wb.elements, &Element::primary)) return d;
  if (int d = CompareLevel(wa.elements, wb.elements, &Element::secondary)) return d;
  return wa.folded.compare(wb.folded);
}

}  // namespace quorvel
