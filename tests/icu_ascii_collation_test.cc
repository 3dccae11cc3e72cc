// The table of ASCII keys against ICU itself: the tailoring leaves every
// ASCII character one collation element of its own, and the table's keys
// are ICU's, byte for byte, whole and in prefixes.
#include "order/icu_ascii_collation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "order/icu_collation.h"
#include "order/icu_library.h"
#include "pascal/text_encoding.h"

namespace quorvel {
namespace {

// The items of `set` (characters and strings) made of ASCII characters only.
std::vector<std::u16string> AsciiItems(const USet* set) {
  std::vector<std::u16string> found;
  for (int32_t i = 0; i < Icu().uset_getItemCount(set); ++i) {
    UErrorCode status = U_ZERO_ERROR;
    UChar32 start = 0, end = 0;
    char16_t text[256];
    const int32_t length = Icu().uset_getItem(set, i, &start, &end, text, 256, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << Icu().u_errorName(status);
    std::u16string item =
        length == 0 ? std::u16string(1, char16_t(start)) : std::u16string(text, length);
    bool ascii = true;
    for (char16_t c : item) ascii = ascii && c < 0x80;
    if (length == 0) ascii = start < 0x80;
    if (ascii) found.push_back(item);
  }
  return found;
}

// What the table stands on: no ASCII character expands, and no contraction
// (nor prefix rule) is made of ASCII characters, in root with the tailoring.
TEST(IcuAsciiKeysTest, TailoringHasNoContractionOrExpansionAmongAscii) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error;
  const std::u16string& rules = TailoringRules();
  UCollator* collator = Icu().ucol_openRules(rules.data(), static_cast<int32_t>(rules.size()),
                                             UCOL_DEFAULT, UCOL_SECONDARY, &parse_error, &status);
  ASSERT_TRUE(U_SUCCESS(status)) << Icu().u_errorName(status);
  USet* contractions = Icu().uset_openEmpty();
  USet* expansions = Icu().uset_openEmpty();
  Icu().ucol_getContractionsAndExpansions(collator, contractions, expansions, true, &status);
  ASSERT_TRUE(U_SUCCESS(status)) << Icu().u_errorName(status);
  EXPECT_GT(Icu().uset_getItemCount(contractions), 0);  // it did look
  EXPECT_TRUE(AsciiItems(contractions).empty());
  EXPECT_TRUE(AsciiItems(expansions).empty());
  Icu().uset_close(contractions);
  Icu().uset_close(expansions);
  Icu().ucol_close(collator);
}

// Checks the table's key and prefixes of line against ICU's, in both encodings.
void ExpectIcuKeys(const IcuAsciiKeys& keys, const std::string& line) {
  const IcuCollator& icu = IcuCollator::Get(false);
  std::string key;
  keys.AppendKey(line, &key);
  for (TextEncoding encoding : {TextEncoding::kUtf8, TextEncoding::kWindows1252}) {
    std::string expected;
    icu.AppendKey(line, encoding, &expected);
    ASSERT_EQ(key, expected) << ::testing::PrintToString(line);
  }
  for (size_t skip : {0, 4, 12, 24, 36, 48}) {
    for (size_t count : {4, 12}) {
      ASSERT_EQ(keys.PrefixOf(line, skip, count),
                icu.PrefixOf(line, TextEncoding::kUtf8, skip, count))
          << ::testing::PrintToString(line) << " after " << skip << ", " << count;
    }
  }
}

TEST(IcuAsciiKeysTest, AreIcuKeysForEveryAsciiCharacterAndPair) {
  const auto keys = IcuAsciiKeys::Make(IcuCollator::Get(false));
  ASSERT_NE(keys, nullptr);
  ExpectIcuKeys(*keys, "");
  for (int a = 0; a < 128; ++a) {
    ExpectIcuKeys(*keys, std::string(1, char(a)));
    for (int b = 0; b < 128; ++b) ExpectIcuKeys(*keys, {char(a), char(b)});
  }
}

// Random lines of every ASCII byte, or mostly of letters in runs that tie
// far in, or mostly of one weight of each level (long runs of common
// secondaries, primaries with the same lead byte, then a lower or higher).
TEST(IcuAsciiKeysTest, AreIcuKeysOnRandomLines) {
  const auto keys = IcuAsciiKeys::Make(IcuCollator::Get(false));
  ASSERT_NE(keys, nullptr);
  std::mt19937 random(20261225);
  const std::vector<std::string> alphabets = {std::string("aAzZ09 \t'-_.:;()+<=>\x01\x7f\0", 21),
                                              "aaaaaaaaaaaabBAz", "a-'\x01\x1f", "    a",
                                              "aaaaa9+ "};
  std::uniform_int_distribution<size_t> length(0, 120);
  for (int n = 0; n < 60000; ++n) {
    std::string line(length(random), '\0');
    const size_t kind = static_cast<size_t>(n) % (alphabets.size() + 1);
    for (char& c : line) {
      c = kind == alphabets.size() ? char(random() % 128)
                                   : alphabets[kind][random() % alphabets[kind].size()];
    }
    ExpectIcuKeys(*keys, line);
  }
}

}  // namespace
}  // namespace quorvel
