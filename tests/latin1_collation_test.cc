// The comparison of lines of ASCII and Latin-1 letters against ICU's keys
// with their folded text, in both encodings: the same sign, ties included.
#include "order/latin1_collation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "order/icu_collation.h"

namespace quorvel {
namespace {

// The characters IsLatin1Letters accepts, as code points.
std::vector<int> Accepted() {
  std::vector<int> codes;
  for (int c = 0; c < 0x80; ++c) codes.push_back(c);
  for (int c = 0xC0; c <= 0xFF; ++c) {
    if (c != 0xD7 && c != 0xF7) codes.push_back(c);
  }
  return codes;
}

std::string Encode(const std::vector<int>& codes, TextEncoding encoding) {
  std::string text;
  for (int c : codes) {
    if (c < 0x80 || encoding == TextEncoding::kWindows1252) {
      text += static_cast<char>(c);
    } else {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return text;
}

int Sign(int d) { return (d > 0) - (d < 0); }

// ICU's order of a and b: their keys with the folded text.
int IcuOrder(const std::string& a, const std::string& b, TextEncoding encoding) {
  const IcuCollator& icu = IcuCollator::Get(false);
  std::string ka, kb;
  icu.AppendKey(a, encoding, &ka);
  icu.AppendKey(b, encoding, &kb);
  return Sign(ka.compare(kb));
}

void ExpectIcuOrder(const std::string& a, const std::string& b, TextEncoding encoding) {
  ASSERT_TRUE(IsLatin1Letters(a, encoding)) << ::testing::PrintToString(a);
  ASSERT_EQ(Sign(CompareLatin1(a, b, encoding)), IcuOrder(a, b, encoding))
      << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
}

TEST(Latin1CollationTest, AcceptsAsciiAndLatin1LettersOnly) {
  struct Case {
    std::string line;
    TextEncoding encoding;
    bool accepted;
  };
  const Case cases[] = {
      {"plain", TextEncoding::kUtf8, true},
      {"Caf\xc3\xa9 \xc3\x80\xc3\xbf\xc3\x9f", TextEncoding::kUtf8, true},
      {"Caf\xe9 \xc0\xff\xdf", TextEncoding::kWindows1252, true},
      {"2\xc3\x97"
       "3",
       TextEncoding::kUtf8, false},  // multiplication sign
      {"2\xf7"
       "3",
       TextEncoding::kWindows1252, false},       // division sign
      {"\xc2\xa0", TextEncoding::kUtf8, false},  // no-break space
      {"\xc3", TextEncoding::kUtf8, false},      // cut short
      {"\xc3\xc3\xa9", TextEncoding::kUtf8, false},
      {"\xc4\x80", TextEncoding::kUtf8, false},      // A with macron
      {"\x8a", TextEncoding::kWindows1252, false},   // S with caron
      {"\xb7", TextEncoding::kWindows1252, false},   // middle dot
      {"\xe2\x80\x93", TextEncoding::kUtf8, false},  // en dash
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLatin1Letters(c.line, c.encoding), c.accepted) << ::testing::PrintToString(c.line);
  }
}

TEST(Latin1CollationTest, OrdersEveryPairAsIcu) {
  const std::vector<int> codes = Accepted();
  for (TextEncoding encoding : {TextEncoding::kUtf8, TextEncoding::kWindows1252}) {
    for (int a : codes) {
      for (int b : codes) {
        ExpectIcuOrder(Encode({a}, encoding), Encode({b}, encoding), encoding);
        ExpectIcuOrder(Encode({a, 'x'}, encoding), Encode({b}, encoding), encoding);
        ExpectIcuOrder(Encode({'e', a}, encoding), Encode({b, 'e'}, encoding), encoding);
      }
    }
  }
}

// Random lines of all accepted characters, or mostly of letters that tie
// at the primary level (accents, case, ligatures against their letters),
// compared with a random line or with one of a few edits of itself; and
// their primary prefixes order them as the comparison does.
TEST(Latin1CollationTest, OrdersRandomLinesAsIcu) {
  const std::vector<int> all = Accepted();
  const std::vector<int> close = {'a',  'A',  0xE0, 0xC1, 0xE4, 0xE6, 0xC6, 'e',  'E',  0xE9,
                                  's',  'S',  0xDF, 'd',  0xF0, 0xD0, 'o',  0xF8, 0xD6, 'y',
                                  0xFF, 0xFD, 'z',  0xFE, 0xDE, '-',  '\'', 1,    ' ',  '_'};
  std::mt19937 random(20270104);
  std::uniform_int_distribution<size_t> length(0, 40);
  for (int n = 0; n < 40000; ++n) {
    const std::vector<int>& alphabet = n % 2 == 0 ? all : close;
    const auto line = [&] {
      std::vector<int> codes(length(random));
      for (int& c : codes) c = alphabet[random() % alphabet.size()];
      return codes;
    };
    const std::vector<int> a = line();
    std::vector<int> b = line();
    if (n % 3 == 0 && !a.empty()) {
      b = a;
      b[random() % b.size()] = alphabet[random() % alphabet.size()];
    }
    for (TextEncoding encoding : {TextEncoding::kUtf8, TextEncoding::kWindows1252}) {
      const std::string ea = Encode(a, encoding), eb = Encode(b, encoding);
      ExpectIcuOrder(ea, eb, encoding);
      // A lower prefix means a lower line; where the first prefixes tie,
      // so does a lower second one.
      const int order = Sign(CompareLatin1(ea, eb, encoding));
      const KeyPrefix first_a = Latin1PrefixOf(ea, encoding),
                      first_b = Latin1PrefixOf(eb, encoding);
      if (first_a != first_b) {
        ASSERT_EQ(order, first_a < first_b ? -1 : 1)
            << ::testing::PrintToString(ea) << " vs " << ::testing::PrintToString(eb);
      } else {
        const KeyPrefix second_a = Latin1PrefixOf(ea, encoding, kAsciiPrefixWeights);
        const KeyPrefix second_b = Latin1PrefixOf(eb, encoding, kAsciiPrefixWeights);
        if (second_a != second_b) {
          ASSERT_EQ(order, second_a < second_b ? -1 : 1)
              << ::testing::PrintToString(ea) << " vs " << ::testing::PrintToString(eb);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvel
