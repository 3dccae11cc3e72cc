// The collator opened from the build's image is the one the rules make: the
// same keys and key prefixes for every line, in both orders and encodings.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "order/icu_collation.h"
#include "pascal/text_encoding.h"

namespace quorvel {
namespace {

// `code` in UTF-8.
std::string Utf8(char32_t code) {
  std::string s;
  if (code < 0x80) {
    s += static_cast<char>(code);
  } else if (code < 0x800) {
    s += static_cast<char>(0xC0 | (code >> 6));
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (code >> 18));
    s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  }
  return s;
}

// Lines of every character below U+0300 alone and between letters, then
// random lines of letters, digits, blanks, punctuation, accents, combining
// marks, dashes and a few scripts, as UTF-8.
std::vector<std::string> Utf8Lines() {
  std::vector<std::string> lines;
  for (char32_t c = 1; c < 0x300; ++c) {
    lines.push_back(Utf8(c));
    lines.push_back("  B" + Utf8(c) + "x: TButton;");
  }
  const std::u32string pool =
      U"aAbBeEzZ09 \t-'_:;.,()[]{}+<=>éÉèàÄäöÖüÜßøØæÆœŒçÇñÑÿ\u0301\u0308\u2013\u2014"
      U"\u2019€™ΑαЖж中文\U0001F600ǅıİ½²";
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    const size_t length = 1 + random() % 14;
    for (size_t k = 0; k < length; ++k) line += Utf8(pool[random() % pool.size()]);
    lines.push_back(line);
  }
  return lines;
}

// Random lines of Windows-1252 bytes, each byte from 0x01 to 0xFF.
std::vector<std::string> Windows1252Lines() {
  std::vector<std::string> lines;
  std::mt19937 random(11);
  for (int n = 0; n < 5000; ++n) {
    std::string line;
    const size_t length = 1 + random() % 10;
    for (size_t k = 0; k < length; ++k) line += static_cast<char>(1 + random() % 255);
    lines.push_back(line);
  }
  return lines;
}

TEST(CollatorImage, GivesTheKeysOfTheRules) {
  for (bool natural : {false, true}) {
    const std::unique_ptr<IcuCollator> image =
        IcuCollator::Open(natural, IcuCollator::CollatorSource::kImage);
    if (!image) GTEST_SKIP() << "this build made no collator image";
    const std::unique_ptr<IcuCollator> rules =
        IcuCollator::Open(natural, IcuCollator::CollatorSource::kRules);
    for (const auto& [encoding, lines] :
         {std::pair{TextEncoding::kUtf8, Utf8Lines()},
          std::pair{TextEncoding::kWindows1252, Windows1252Lines()}}) {
      size_t differing = 0;
      for (const std::string& line : lines) {
        std::string a, b;
        image->AppendKey(line, encoding, &a);
        rules->AppendKey(line, encoding, &b);
        const bool same =
            a == b && image->PrefixOf(line, encoding, 4) == rules->PrefixOf(line, encoding, 4);
        if (!same && ++differing <= 5) ADD_FAILURE() << "natural " << natural << ": " << line;
      }
      EXPECT_EQ(differing, 0u) << "of " << lines.size() << " lines";
    }
  }
}

}  // namespace
}  // namespace quorvel
