// The two ways through the large-unit gate: random units sorted the plain way
// and the large way give the same bytes, or the same refusal.
#include "pascal/large_unit.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "env/error.h"
#include "helpers/mem_env.h"
#include "pascal/text_encoding.h"
#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

TEST(LargeUnitGateTest, SendsCountsBySizeUnlessForced) {
  EXPECT_FALSE(TakesLargePath(0));
  EXPECT_FALSE(TakesLargePath(kLargeUnitLines - 1));
  EXPECT_TRUE(TakesLargePath(kLargeUnitLines));
  {
    const ForcedUnitPath plain(UnitPath::kPlain);
    EXPECT_FALSE(TakesLargePath(kLargeUnitLines * 1000));
    {
      const ForcedUnitPath large(UnitPath::kLarge);
      EXPECT_TRUE(TakesLargePath(2));
    }
    EXPECT_FALSE(TakesLargePath(kLargeUnitLines));
  }
  EXPECT_TRUE(TakesLargePath(kLargeUnitLines));
}

struct PathCase {
  const char* name;
  size_t items;
  TextEncoding encoding;
  bool accented;  // names with Latin-1 letters and letters beyond them
  bool natural;
  Grouping grouping;
  bool refused = false;  // a directive among the items, which must not move
};

// Pieces of names: letters in both cases, runs of digits with and without
// leading zeros, and, where accented, letters that ICU or the Latin-1 table
// orders.
std::string RandomName(std::mt19937& random, const PathCase& c) {
  static const std::vector<std::string> kAscii = {"a", "B", "btn", "Btn", "Edit", "EDIT", "x", "_"};
  static const std::vector<std::string> kDigits = {"1", "2", "10", "007", "99", "0"};
  static const std::vector<std::string> kUtf8 = {"\xc3\xa4", "\xc3\x84", "\xc3\xa9", "\xc3\x89",
                                                 "\xc3\xb8", "\xc5\x9f", "\xd0\x96", "\xc3\xb1"};
  static const std::vector<std::string> k1252 = {"\xe4", "\xc4", "\xe9", "\xc9",
                                                 "\xf8", "\x8a", "\x9a", "\xf1"};
  const std::vector<std::string>& accents = c.encoding == TextEncoding::kUtf8 ? kUtf8 : k1252;
  std::string name = kAscii[random() % 4];
  for (int n = static_cast<int>(random() % 4); n >= 0; --n) {
    const auto kind = random() % 10;
    if (kind < 3) {
      name += kDigits[random() % kDigits.size()];
    } else if (kind < 5 && c.accented) {
      name += accents[random() % accents.size()];
    } else {
      name += kAscii[random() % kAscii.size()];
    }
  }
  return name;
}

// A form unit of about c.items items: one-line fields, fields of two
// lines, copies of earlier ones (some in another case), blank lines and
// comments between groups.
std::string RandomUnit(const PathCase& c, unsigned seed) {
  std::mt19937 random(seed);
  std::string unit = "unit Unit1;\r\n\r\ninterface\r\n\r\ntype\r\n  TForm1 = class(TForm)\r\n";
  std::vector<std::string> fields;
  for (size_t k = 0; k < c.items; ++k) {
    const auto kind = random() % 20;
    std::string item;
    if (kind == 0) {
      item = "";
    } else if (kind == 1) {
      item = "    // " + RandomName(random, c);
    } else if (kind == 2) {
      item = "    " + RandomName(random, c) + ",\r\n      " + RandomName(random, c) + ": TLabel;";
    } else if (kind < 6 && !fields.empty()) {
      item = fields[random() % fields.size()];
      if (kind == 3) {
        for (char& ch : item) {
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
      }
    } else {
      item = "    " + RandomName(random, c) + ": TButton;";
      fields.push_back(item);
    }
    if (c.refused && k == c.items / 2) item = "    Trace1: TMemo; {$IFDEF DEBUG}";
    unit += item + "\r\n";
  }
  return unit + "  private\r\n  end;\r\n\r\nimplementation\r\n\r\nend.\r\n";
}

// What a run on `unit` leaves: the unit written, or the error's text.
std::string Outcome(const PathCase& c, const std::string& unit, UnitPath path) {
  const ForcedUnitPath forced(path);
  MemEnv env;
  env.SetFile("Unit1.pas", unit);
  SortOptions options;
  options.env = &env;
  options.natural = c.natural;
  options.grouping = c.grouping;
  options.backup = false;
  try {
    if (!SortFormUnit("Unit1.pas", options)) return "no block";
  } catch (const Error& e) {
    return std::string("error: ") + e.what();
  }
  return *env.GetFile("Unit1.pas");
}

class BothPaths : public ::testing::TestWithParam<PathCase> {};

// Each random unit sorts to the same bytes (or is refused with the same
// text) by the plain way and by the large way, and the sort did something.
TEST_P(BothPaths, SortUnitsAlike) {
  const PathCase& c = GetParam();
  const int rounds = c.items > 1000 ? 1 : 8;
  for (int round = 0; round < rounds; ++round) {
    const std::string unit = RandomUnit(c, static_cast<unsigned>(c.items * 31 + round));
    const std::string plain = Outcome(c, unit, UnitPath::kPlain);
    ASSERT_EQ(plain, Outcome(c, unit, UnitPath::kLarge)) << "round " << round;
    if (c.refused) {
      ASSERT_EQ(plain.rfind("error: Unit1.pas:", 0), 0u) << plain;
    } else {
      ASSERT_NE(plain, unit) << "round " << round;
    }
  }
}

constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;
constexpr TextEncoding k1252 = TextEncoding::kWindows1252;
constexpr Grouping kWhole = Grouping::kWholeBlock;
constexpr Grouping kGroups = Grouping::kKeepGroups;

// Sizes on both sides of the gate; 40,000 items read in pieces, search for
// the block's end in rounds and sort in groups on the large way.
INSTANTIATE_TEST_SUITE_P(
    Cases, BothPaths,
    ::testing::Values(PathCase{"FewAscii", 5, kUtf8, false, false, kWhole},
                      PathCase{"BelowTheGate", kLargeUnitLines - 1, kUtf8, true, false, kWhole},
                      PathCase{"AtTheGate", kLargeUnitLines, kUtf8, true, false, kGroups},
                      PathCase{"AboveTheGate", 2 * kLargeUnitLines, k1252, true, false, kWhole},
                      PathCase{"Ascii", 600, kUtf8, false, false, kWhole},
                      PathCase{"AsciiInGroups", 600, kUtf8, false, false, kGroups},
                      PathCase{"AsciiNatural", 600, kUtf8, false, true, kWhole},
                      PathCase{"Utf8", 600, kUtf8, true, false, kWhole},
                      PathCase{"Utf8InGroups", 600, kUtf8, true, false, kGroups},
                      PathCase{"Utf8Natural", 600, kUtf8, true, true, kWhole},
                      PathCase{"Utf8NaturalInGroups", 600, kUtf8, true, true, kGroups},
                      PathCase{"Windows1252", 600, k1252, true, false, kWhole},
                      PathCase{"Windows1252InGroups", 600, k1252, true, false, kGroups},
                      PathCase{"Windows1252Natural", 600, k1252, true, true, kWhole},
                      PathCase{"Refused", 600, kUtf8, true, false, kWhole, true},
                      PathCase{"RefusedNatural", 600, k1252, true, true, kWhole, true},
                      PathCase{"ManyAscii", 40'000, kUtf8, false, false, kWhole},
                      PathCase{"ManyUtf8InGroups", 40'000, kUtf8, true, false, kGroups},
                      PathCase{"ManyWindows1252Natural", 40'000, k1252, true, true, kWhole},
                      PathCase{"ManyRefused", 40'000, kUtf8, false, false, kWhole, true}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
