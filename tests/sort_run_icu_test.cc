// Which sort runs ask for ICU: only those whose block's lines need it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "order/icu_collation.h"
#include "sort/sort_options.h"
#include "sort/sort_run.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

struct IcuCase {
  const char* name;
  std::string unit;
  bool natural;
  bool needs_icu;
  std::string sorted;  // the block's lines as sorted
};

class IcuUse : public ::testing::TestWithParam<IcuCase> {};

// The unit's head, its block, then its tail; `block` is its lines.
std::string Unit(const std::string& head, const std::string& block, const std::string& tail) {
  return head + "type\n  TForm1 = class(TForm)\n" + block + "  end;\n" + tail;
}

const char kTail[] = "implementation\nend.\n";

// True when sorting `c.unit` asks for a collator; the run's own threads are
// done when it returns.
bool AsksForIcu(const IcuCase& c) {
  SortOptions options;
  options.keep_line_ends = true;
  options.natural = c.natural;
  const std::uint64_t before = IcuCollator::Requests();
  { SortRun run(c.unit, "u.pas", options); }
  return IcuCollator::Requests() != before;
}

// The run sorts its block as it should, and asks for a collator exactly when
// a line it compares holds more than ASCII and Latin-1 letters, or the order is natural. Asked
// in a process of its own, which has opened no collator before.
TEST_P(IcuUse, OnlyWhereTheBlocksLinesNeedIt) {
  const IcuCase& c = GetParam();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(AsksForIcu(c) ? 3 : 4), ::testing::ExitedWithCode(c.needs_icu ? 3 : 4), "");
  SortOptions options;
  options.keep_line_ends = true;
  options.natural = c.natural;
  const std::string text = SortRun(c.unit, "u.pas", options).NewText();
  const size_t begin = text.find("class(TForm)\n") + 13;
  EXPECT_EQ(text.substr(begin, text.find("  end;") - begin), c.sorted);
}

const std::string kBlock = "    B: TButton;\n    A: TLabel;\n";
const std::string kSorted = "    A: TLabel;\n    B: TButton;\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, IcuUse,
    ::testing::Values(
        IcuCase{"AsciiUnit", Unit("unit u;\n", kBlock, kTail), false, false, kSorted},
        IcuCase{"AccentInACommentBefore", Unit("unit u; { Fenêtre principale }\n", kBlock, kTail),
                false, false, kSorted},
        IcuCase{"AccentInAStringAfter",
                Unit("unit u;\n", kBlock, "implementation\nconst S = 'Schließen';\nend.\n"), false,
                false, kSorted},
        IcuCase{"Windows1252ByteAfter",
                Unit("unit u;\n", kBlock, "implementation\n{ caf\xe9 }\nend.\n"), false, false,
                kSorted},
        IcuCase{"Latin1LetterInTheBlock",
                Unit("unit u;\n", "    B: TButton;\n    Ä: TLabel;\n    A: TLabel;\n", kTail),
                false, false, "    A: TLabel;\n    Ä: TLabel;\n    B: TButton;\n"},
        IcuCase{"Windows1252LetterInTheBlock",
                Unit("unit u;\n", "    B: TButton;\n    \xc4: TLabel;\n    A: TLabel;\n", kTail),
                false, false, "    A: TLabel;\n    \xc4: TLabel;\n    B: TButton;\n"},
        IcuCase{"LetterBeyondLatin1InTheBlock",
                Unit("unit u;\n", "    B: TButton;\n    Ł: TLabel;\n    L: TLabel;\n", kTail),
                false, true, "    B: TButton;\n    L: TLabel;\n    Ł: TLabel;\n"},
        IcuCase{"NaturalOrder", Unit("unit u;\n", "    B10: TButton;\n    B9: TButton;\n", kTail),
                true, true, "    B9: TButton;\n    B10: TButton;\n"}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
