// The comparison: the tailored collation, its ASCII fast path, ties and
// stability.
#include "order/line_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "order/ascii_collation.h"
#include "order/icu_collation.h"
#include "pascal/index_array.h"
#include "pascal/large_unit.h"
#include "pascal/line_index.h"
#include "pascal/line_span.h"
#include "pascal/text_encoding.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

using ::testing::ElementsAreArray;

// Puts `lines` in the order LineOrder::Order gives them, as a sort run does.
void Sort(const LineOrder& order, std::vector<std::string_view>& lines) {
  const std::vector<std::string_view> as_given(lines);
  IndexArray picks(lines.size(), lines.size());
  order.Order(as_given, picks);
  for (size_t k = 0; k < lines.size(); ++k) lines[k] = as_given[picks[k]];
}

struct OrderCase {
  const char* name;
  std::vector<std::string> ascending;
  TextEncoding encoding = TextEncoding::kUtf8;
  bool natural = false;
};

class Ascending : public ::testing::TestWithParam<OrderCase> {};

// Each line sorts strictly before every later one, with the ASCII fast path
// and with ICU keys alike, and sorting any shuffle gives the same order.
TEST_P(Ascending, IsTheOrderOfTheComparison) {
  const OrderCase& c = GetParam();
  LineOrder order(c.encoding, c.natural);
  for (size_t i = 0; i < c.ascending.size(); ++i) {
    for (size_t j = i + 1; j < c.ascending.size(); ++j) {
      EXPECT_LT(order.Compare(c.ascending[i], c.ascending[j]), 0)
          << c.ascending[i] << " < " << c.ascending[j];
      EXPECT_GT(order.Compare(c.ascending[j], c.ascending[i]), 0);
    }
  }
  std::vector<std::string_view> lines(c.ascending.rbegin(), c.ascending.rend());
  Sort(order, lines);
  EXPECT_THAT(lines, ElementsAreArray(c.ascending));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Ascending,
    ::testing::Values(
        OrderCase{"Digits",
                  {"    Button1: TButton;", "    Button10: TButton;",
                   "    Button1Click: TMenuItem;", "    Button2: TButton;"}},
        OrderCase{"Underscore",
                  {"edt: TEdit;", "edt_Name: TEdit;", "edt1: TEdit;", "edtName: TEdit;"}},
        OrderCase{"Comments", {"(* old *)", "// Buttons", "{ Labels }", "1st", "Button1"}},
        OrderCase{"Blanks", {"", "    Label1", "Label1"}},
        OrderCase{"AccentsUtf8", {"Arger", "\xc3\x84rger", "Argus"}},
        OrderCase{"Accents1252", {"Arger", "\xc4rger", "Argus"}, TextEncoding::kWindows1252},
        OrderCase{"Hyphen", {"coop", "co-op", "cork"}},
        OrderCase{"Apostrophe", {"dont", "don't", "donut"}},
        OrderCase{"Case", {"bevel1", "Button1", "Edit1", "Label1"}},
        OrderCase{"WhitespaceAndPunctuation",
                  {" ", "\t", "\v", "\f", "!", "\"", "#", "$", "%",  "&", "(", ")", "*",
                   ",", ".",  "/",  ":",  ";", "?",  "@", "[", "\\", "]", "^", "_", "`",
                   "{", "|",  "}",  "~",  "+", "<",  "=", ">", "0",  "9", "a", "z"}},
        OrderCase{"ControlsWeighOnlyAfterTheRest",
                  {"ab",
                   "a\x01"
                   "b",
                   "a\x1f"
                   "b",
                   "a\x7f"
                   "b",
                   "ac"}},
        OrderCase{"DashesUtf8", {"coop", "co\xe2\x80\x93op", "co\xe2\x80\x94op", "cork"}},
        OrderCase{
            "Dashes1252", {"coop", "co\x96op", "co\x97op", "cork"}, TextEncoding::kWindows1252},
        OrderCase{"UndefinedBytes1252",
                  {"ab",
                   "a\x81"
                   "b",
                   "a\x9d"
                   "b",
                   "ac"},
                  TextEncoding::kWindows1252},
        OrderCase{"CaseBreaksTiesUtf8", {"\xc3\x84rger", "\xc3\xa4rgern"}},
        OrderCase{"Natural", {"Button2", "Button10", "Button10a"}, TextEncoding::kUtf8, true}),
    testing::CaseName());

struct TieCase {
  const char* name;
  std::string a, b;
  TextEncoding encoding;
};

class Tie : public ::testing::TestWithParam<TieCase> {};

TEST_P(Tie, LinesThatDifferOnlyInCaseCompareEqual) {
  LineOrder order(GetParam().encoding);
  EXPECT_EQ(order.Compare(GetParam().a, GetParam().b), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Tie,
                         ::testing::Values(TieCase{"Ascii", "  Button1: TButton;",
                                                   "  BUTTON1: tbutton;", TextEncoding::kUtf8},
                                           TieCase{"Utf8", "\xc3\x84rger", "\xc3\xa4RGER",
                                                   TextEncoding::kUtf8},
                                           TieCase{"Windows1252", "\xc4rger \x8a", "\xe4RGER \x9a",
                                                   TextEncoding::kWindows1252}),
                         testing::CaseName());

TEST(LineOrderTest, OtherDifferencesNeverTie) {
  LineOrder order(TextEncoding::kUtf8);
  EXPECT_NE(order.Compare("ab", std::string("a\0b", 3)), 0);
  EXPECT_NE(order.Compare("Button01", "Button1"), 0);
  EXPECT_NE(LineOrder(TextEncoding::kUtf8, true).Compare("Button01", "Button1"), 0);
}

TEST(LineOrderTest, SortIsStableForEqualLines) {
  std::vector<std::string> lines = {"b", "A", "B", "a", "\xc3\x84", "\xc3\xa4", "b"};
  std::vector<std::string_view> views(lines.begin(), lines.end());
  Sort(LineOrder(TextEncoding::kUtf8), views);
  EXPECT_THAT(views, ElementsAreArray({"A", "a", "\xc3\x84", "\xc3\xa4", "b", "B", "b"}));
}

TEST(TextEncodingTest, DetectsUtf8OnlyWhenEveryLineIsValid) {
  std::vector<std::string_view> ascii = {"abc", "def"};
  std::vector<std::string_view> utf8 = {"abc", "\xc3\x84rger"};
  std::vector<std::string_view> latin = {"\xc3\x84rger", "\xc4rger"};
  std::vector<std::string_view> surrogate = {"\xed\xa0\x80"};
  std::vector<std::string_view> overlong = {"\xc0\xaf"};
  std::vector<std::string_view> cut = {"\xc3"};
  EXPECT_EQ(DetectEncoding(ascii), TextEncoding::kUtf8);
  EXPECT_EQ(DetectEncoding(utf8), TextEncoding::kUtf8);
  EXPECT_EQ(DetectEncoding(latin), TextEncoding::kWindows1252);
  EXPECT_EQ(DetectEncoding(surrogate), TextEncoding::kWindows1252);
  EXPECT_EQ(DetectEncoding(overlong), TextEncoding::kWindows1252);
  EXPECT_EQ(DetectEncoding(cut), TextEncoding::kWindows1252);
}

// A text of 1 MiB or more is read in pieces of 64 KiB on several threads:
// characters across the pieces' ends are read whole, a fault anywhere is seen.
TEST(TextEncodingTest, ReadsLongTextsInPiecesAndMissesNothing) {
  const size_t end = size_t{1} << 16;  // the first piece's
  for (const std::string character : {"\xc3\x84", "\xe2\x80\x93", "\xf0\x9f\x98\x80"}) {
    for (size_t at = end - 4; at <= end + 1; ++at) {
      std::string text(20 * end, 'a');
      text.replace(at, character.size(), character);
      EXPECT_TRUE(IsValidUtf8Text(text)) << character.size() << " bytes at " << at;
      EXPECT_FALSE(IsAsciiText(text)) << at;
      text.erase(at + 1, 1);  // cut short
      EXPECT_FALSE(IsValidUtf8Text(text)) << character.size() << " bytes cut at " << at;
    }
  }
  std::string four(20 * end, 'a');
  four.replace(end - 2, 4, "\x80\x80\x80\x80");
  EXPECT_FALSE(IsValidUtf8Text(four));
  std::string last(20 * end, 'a');
  EXPECT_TRUE(IsAsciiText(last));
  last.back() = '\xc4';
  EXPECT_FALSE(IsAsciiText(last));
  EXPECT_FALSE(IsValidUtf8Text(last));
}

// Long ASCII runs are read eight bytes at a time: a character at any place
// among them, or cut off at the very end, is still seen.
TEST(TextEncodingTest, SeesEveryCharacterAmongLongAsciiRuns) {
  for (size_t at = 0; at <= 24; ++at) {
    const std::string ascii(24, 'a');
    EXPECT_TRUE(IsValidUtf8(ascii.substr(0, at) + "\xc3\x84" + ascii.substr(at))) << at;
    EXPECT_FALSE(IsValidUtf8(ascii.substr(0, at) + "\xc4" + ascii.substr(at))) << at;
    EXPECT_FALSE(IsValidUtf8(ascii.substr(0, at) + "\xe2\x80")) << at;
  }
}

TEST(TextEncodingTest, DecodesWindows1252WithItsUndefinedBytesAsControls) {
  EXPECT_EQ(DecodeWindows1252("\x80\x81\x8d\x8f\x90\x9d\x9f\xc4"),
            std::u16string(u"\u20ac\u0081\u008d\u008f\u0090\u009d\u0178\u00c4"));
}

// Random lines of the characters that matter to the ASCII comparison, of
// up to `max_length` bytes.
std::string RandomLine(std::mt19937& random, size_t max_length = 6) {
  static const std::string kAlphabet = [] {
    std::string s = "aAbBzZ019 \t'-_.,;:(){}[]+<=>!?/\\\"#$%&*@^`|~";
    for (char c : {'\x00', '\x01', '\x08', '\x0b', '\x0c', '\x0e', '\x1f', '\x7f'}) s += c;
    return s;
  }();
  std::uniform_int_distribution<size_t> length(0, max_length);
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string line;
  for (size_t n = length(random); n > 0; --n) line += kAlphabet[pick(random)];
  return line;
}

// Long lines that mostly repeat one letter, so that many share long runs of
// weights and differ only late, or only in case or ignorables.
std::string RepetitiveLine(std::mt19937& random) {
  static const std::string kAlphabet = "aaaaaaaaaaaaaaaaAb-'\x01";
  std::uniform_int_distribution<size_t> length(0, 70);
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string line;
  for (size_t n = length(random); n > 0; --n) line += kAlphabet[pick(random)];
  return line;
}

int Sign(int x) { return (x > 0) - (x < 0); }

// The fast path is only sound if it orders every pair of ASCII lines exactly
// as the ICU keys do.
TEST(AsciiCollationTest, AgreesWithIcuOnRandomLines) {
  std::mt19937 random(20261222);
  const IcuCollator& icu = IcuCollator::Get(false);
  for (int n = 0; n < 200000; ++n) {
    std::string a = RandomLine(random), b = RandomLine(random);
    std::string ka, kb;
    icu.AppendKey(a, TextEncoding::kUtf8, &ka);
    icu.AppendKey(b, TextEncoding::kUtf8, &kb);
    int expected = Sign(ka.compare(kb));
    ASSERT_EQ(Sign(CompareAscii(a, b)), expected)
        << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
    // The prefix must never contradict the full comparison.
    if (PrefixOf(a) < PrefixOf(b)) {
      ASSERT_LT(expected, 0);
    }
  }
}

// The prefix holds the weights of a line's first 12 weighted bytes, in
// order, left-aligned, however many of its bytes weigh nothing: each byte
// weighs as it does alone.
TEST(AsciiCollationTest, PrefixHoldsTheFirstTwelveWeights) {
  std::mt19937 random(20261225);
  for (int n = 0; n < 100000; ++n) {
    const std::string line = RandomLine(random, 30);
    std::vector<std::uint8_t> weights;
    for (char c : line) {
      const auto w = static_cast<std::uint8_t>(PrefixOf(std::string(1, c)).high >> 56);
      if (w != 0 && weights.size() < kAsciiPrefixWeights) weights.push_back(w);
    }
    weights.resize(kAsciiPrefixWeights, 0);
    KeyPrefix expected{0, 0};
    for (size_t k = 0; k < 8; ++k) expected.high = (expected.high << 8) | weights[k];
    for (size_t k = 8; k < kAsciiPrefixWeights; ++k)
      expected.low = (expected.low << 8) | weights[k];
    ASSERT_EQ(PrefixOf(line), expected) << ::testing::PrintToString(line);
  }
}

// Sorting whole blocks by the fast path gives the order of the ICU keys,
// stable, also when every line shares its lead (as indentation is shared).
TEST(AsciiCollationTest, SortsBlocksAsIcuKeysDo) {
  std::mt19937 random(7);
  const IcuCollator& icu = IcuCollator::Get(false);
  for (const std::string lead : {"", "    ", "    Button"}) {
    for (int round = 0; round < 100; ++round) {
      std::vector<std::string> lines;
      for (int n = 0; n < 200; ++n) {
        lines.push_back(lead + (round % 2 ? RepetitiveLine(random) : RandomLine(random, 20)));
      }
      std::vector<std::string> keys;
      for (const std::string& line : lines) {
        keys.emplace_back();
        icu.AppendKey(line, TextEncoding::kUtf8, &keys.back());
      }
      std::vector<size_t> expected(lines.size());
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
      std::stable_sort(expected.begin(), expected.end(),
                       [&](size_t a, size_t b) { return keys[a] < keys[b]; });

      std::vector<std::string_view> views(lines.begin(), lines.end());
      Sort(LineOrder(TextEncoding::kUtf8), views);
      for (size_t k = 0; k < views.size(); ++k) {
        // Same address, not only the same text: the sort is stable.
        ASSERT_EQ(views[k].data(), lines[expected[k]].data()) << "at " << k;
      }
    }
  }
}

// Lines of letters with and without accents, in both cases, among digits,
// blanks and ignorables, for the ICU path; `repetitive` makes most of them
// share long runs of the same letters, so that their keys tie far in.
std::string AccentedLine(std::mt19937& random, TextEncoding encoding, bool repetitive) {
  static const std::vector<std::string> kUtf8 = {
      "a",        "A",        "b",        "z",        "0",        "9",
      " ",        "_",        "-",        "'",        "\xc3\xa4", "\xc3\x84",
      "\xc3\xa9", "\xc3\x89", "\xc3\xb1", "\xc3\x98", "\xc5\x9f", "\xe2\x80\x93",
      "\xd0\x96", "\xd0\xb6"};
  static const std::vector<std::string> k1252 = {
      "a",    "A",    "b",    "z",    "0",    "9",    " ",    "_",    "-",    "'",
      "\xe4", "\xc4", "\xe9", "\xc9", "\xf1", "\xd8", "\x8a", "\x9a", "\x96", "\x81"};
  const std::vector<std::string>& alphabet = encoding == TextEncoding::kUtf8 ? kUtf8 : k1252;
  std::uniform_int_distribution<size_t> length(0, repetitive ? 60 : 14);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> same(0, 9);
  std::string line;
  for (size_t n = length(random); n > 0; --n) {
    // Mostly an a or an accented a when repetitive.
    int s = same(random);
    if (repetitive && s < 6) {
      line += s < 3 ? alphabet[0] : alphabet[10 + size_t(s % 2)];
    } else {
      line += alphabet[pick(random)];
    }
  }
  return line;
}

// The order of lines by their whole ICU keys, each computed from the whole
// line: the definition the sort must meet.
std::vector<size_t> KeyOrder(const std::vector<std::string>& lines, TextEncoding encoding,
                             bool natural) {
  const IcuCollator& icu = IcuCollator::Get(natural);
  std::vector<std::string> keys(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) icu.AppendKey(lines[i], encoding, &keys[i]);
  std::vector<size_t> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

struct BlockCase {
  const char* name;
  size_t lines;  // from 32,768 on several threads; from 131,072 in huge pages
  TextEncoding encoding;
  bool ascii;  // only ASCII lines (the fast path), else 1 in 5 has accents
  bool repetitive = false;
  bool natural = false;
  const char* lead = "    ";
  // Put after the lead of 7 lines in 10, so that their prefixes tie: a
  // group too large for one thread.
  const char* shared = "";
};

class SortsBlock : public ::testing::TestWithParam<BlockCase> {};

// Every path, on one thread or several, orders a block exactly as whole ICU
// keys do, and keeps equal lines in their order (the same addresses, not
// only the same text). Copies and case variants of earlier lines make ties.
TEST_P(SortsBlock, AsWholeKeysDoAndStably) {
  const BlockCase& c = GetParam();
  // The machinery of large blocks, whatever the gate's threshold.
  const ForcedUnitPath large(UnitPath::kLarge);
  std::mt19937 random(static_cast<unsigned>(c.lines) + c.repetitive);
  std::uniform_int_distribution<int> kind(0, 9);
  std::vector<std::string> lines;
  for (size_t n = 0; n < c.lines; ++n) {
    int k = kind(random);
    if (k == 0 && !lines.empty()) {
      std::string copy = lines[random() % lines.size()];
      for (char& ch : copy) {
        if (ch >= 'a' && ch <= 'z' && random() % 2) ch = static_cast<char>(ch - 32);
      }
      lines.push_back(copy);
    } else {
      std::string start = c.lead;
      if (*c.shared != '\0' && kind(random) < 7) start += c.shared;
      if (c.ascii || k > 2) {
        lines.push_back(start + (c.repetitive ? RepetitiveLine(random) : RandomLine(random, 20)));
      } else {
        lines.push_back(start + AccentedLine(random, c.encoding, c.repetitive));
      }
    }
  }
  std::vector<size_t> expected = KeyOrder(lines, c.encoding, c.natural);
  std::vector<std::string_view> views(lines.begin(), lines.end());
  Sort(LineOrder(c.encoding, c.natural), views);
  for (size_t k = 0; k < views.size(); ++k) {
    ASSERT_EQ(views[k].data(), lines[expected[k]].data())
        << "at " << k << ": " << ::testing::PrintToString(views[k]) << " where "
        << ::testing::PrintToString(lines[expected[k]]) << " belongs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SortsBlock,
    ::testing::Values(
        BlockCase{"AsciiOnSeveralThreads", 40'000, TextEncoding::kUtf8, true},
        BlockCase{"AsciiRepetitiveOnSeveralThreads", 40'000, TextEncoding::kUtf8, true, true},
        BlockCase{"AsciiInHugePages", 140'000, TextEncoding::kUtf8, true},
        BlockCase{"Utf8InHugePages", 140'000, TextEncoding::kUtf8, false},
        // More than 256 groups: each line's group takes two bytes.
        BlockCase{"Utf8InManyGroups", 300'000, TextEncoding::kUtf8, false},
        BlockCase{"Utf8", 2'000, TextEncoding::kUtf8, false},
        BlockCase{"Utf8Repetitive", 2'000, TextEncoding::kUtf8, false, true},
        BlockCase{"Utf8OnSeveralThreads", 40'000, TextEncoding::kUtf8, false},
        BlockCase{"Utf8RepetitiveOnSeveralThreads", 40'000, TextEncoding::kUtf8, false, true},
        BlockCase{"Windows1252", 2'000, TextEncoding::kWindows1252, false},
        BlockCase{"Windows1252OnSeveralThreads", 40'000, TextEncoding::kWindows1252, false},
        BlockCase{"NaturalOnSeveralThreads", 40'000, TextEncoding::kUtf8, true, false, true},
        BlockCase{"LeadOfBlanksAndTabs", 2'000, TextEncoding::kUtf8, false, false, false, " \t "},
        BlockCase{"LeadWithAnAccent", 2'000, TextEncoding::kUtf8, false, false, false,
                  "  \xc3\xa4"},
        BlockCase{"NoLead", 2'000, TextEncoding::kUtf8, false, false, false, ""},
        BlockCase{"AsciiSharingAPrefix", 60'000, TextEncoding::kUtf8, true, false, false, "    ",
                  "SharedNameStart"},
        BlockCase{"Utf8SharingAPrefix", 60'000, TextEncoding::kUtf8, false, false, false, "    ",
                  "SharedNameStart"}),
    testing::CaseName());

// Order gives the order Sort gives, whether it reads views, the lines of a
// LineIndex or lines picked from one, and in 4-byte or 8-byte numbers; with
// 40,000 lines it sorts them in groups.
TEST(LineOrderTest, OrderGivesTheOrderOfSortOverEveryKindOfLines) {
  const LineOrder order(TextEncoding::kUtf8);
  const ForcedUnitPath large(UnitPath::kLarge);
  for (size_t count : {3'000, 40'000}) {
    std::mt19937 random(static_cast<unsigned>(count));
    std::string text;
    for (size_t n = 0; n < count; ++n) text += RandomLine(random, 12) + (n % 3 ? "\r\n" : "\n");
    const LineIndex index(text);
    IndexArray reversed(count, count);
    for (size_t k = 0; k < count; ++k) reversed.Set(k, count - 1 - k);
    const std::vector<std::string_view> views = LineSpan(index).Views();
    const struct {
      const char* name;
      LineSpan lines;
    } kinds[] = {{"views", views}, {"index", index}, {"picked", LineSpan(index, reversed)}};
    for (const auto& kind : kinds) {
      std::vector<std::string_view> expected = kind.lines.Views();
      Sort(order, expected);
      for (std::uint64_t bound : {std::uint64_t{count}, std::uint64_t{1} << 40}) {
        IndexArray sorted(count, bound);
        order.Order(kind.lines, sorted);
        for (size_t k = 0; k < count; ++k) {
          // The same address, not only the same text.
          ASSERT_EQ(kind.lines[sorted[k]].data(), expected[k].data())
              << kind.name << ", " << count << " lines, bound " << bound << ", at " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
