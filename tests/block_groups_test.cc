// The author's groups: what stays and what sorts under each grouping, and
// refusals judged on the moves the sort makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "env/error.h"
#include "sort/sort_run.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

// Wraps blocks of Pascal field declarations in a class header and tail, sorts them with SortRun
// and compares the text that comes back. Sorted is the one path to the sorter: it takes a block
// and a Grouping and hands back either the block's new text or the message of a BlockRefused, so a
// single string compare covers both outcomes. The table cases of Groups run one input under two
// groupings, those of Moves look at refusals, and LongGroups builds a block of over 100000 lines
// together with its expected result. No state is shared between cases.
constexpr const char* kHeader = "  TForm1 = class(TForm)\n";
// The private line ends the field list and the last line closes the class. This text and the
// header must come back with the length they went in with, because Sorted cuts them off by size
// and not by content.
constexpr const char* kTail = "  private\n  end;\n";

// The block `block` (lines ended with LF) comes out as sorted under
// `grouping`: the block's text, or the refusal's message.
std::string Sorted(const std::string& block, Grouping grouping) {
  SortOptions options;
  // The blocks and the expected strings carry LF. Line ends turned into CRLF would break the
  // compares and also make the header and the tail longer than the sizes cut off below.
  options.keep_line_ends = true;
  options.grouping = grouping;
  try {
    // SortRun takes a unit's text, so the block needs a class around it. The header is a single
    // line, which makes the block's first line the second of the unit. The name given here is the
    // one that shows up in refusal messages.
    const std::string text = SortRun(kHeader + block + kTail, "u.pas", options).NewText();
    const size_t head = std::string(kHeader).size();
    // The header has 24 bytes and the tail 17, so an output of 81 bytes gives back the 40 bytes
    // from offset 24 on.
    return text.substr(head, text.size() - head - std::string(kTail).size());
  } catch (const BlockRefused& e) {
    // The refusal is returned as if it were a block's text. Only BlockRefused and types derived
    // from it become a string; another exception leaves Sorted and fails the test.
    return e.what();
  }
}

// One input with two expected results, so a case shows side by side what the author's layout holds
// in place and what a sort across the whole block makes of the same items.
struct GroupCase {
  const char* name;
  const char* block;
  const char* groups;  // as sorted under Grouping::kKeepGroups
  const char* whole;   // as sorted under Grouping::kWholeBlock
};

class Groups : public ::testing::TestWithParam<GroupCase> {};

// Both sorts start from the case's input, not one from the other's result. Sorted returns a
// std::string, so contents are compared and not the addresses of the char pointers. EXPECT_EQ goes
// on after a failure, so one run reports on both groupings.
TEST_P(Groups, StayOrSortAsTheGroupingSays) {
  EXPECT_EQ(Sorted(GetParam().block, Grouping::kKeepGroups), GetParam().groups);
  EXPECT_EQ(Sorted(GetParam().block, Grouping::kWholeBlock), GetParam().whole);
}

// Under kKeepGroups a blank line stays put, and so does a comment together with the field right
// under it; the fields between sort by name. In the first case the banner holds popStandard, so
// only miUndo and miCut change places in its group. The whole-block results are not in byte order:
// a tab comes after a space although its code is lower, and an opening brace before letters
// although its code is higher. Leading blanks count there, so Zed after two spaces precedes Mid
// after two tabs, while kept groups put Mid before Zed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Groups,
    ::testing::Values(GroupCase{"SectionBannersKeepTheirMenusBelowThem",
                                "    //=== popStandard ===\n"
                                "    popStandard: TPopupMenu;\n"
                                "    miUndo: TMenuItem;\n"
                                "    miCut: TMenuItem;\n"
                                "    //=== popRules ===\n"
                                "    popRules: TPopupMenu;\n"
                                "    miDelete: TMenuItem;\n"
                                "    miAdd: TMenuItem;\n",
                                "    //=== popStandard ===\n"
                                "    popStandard: TPopupMenu;\n"
                                "    miCut: TMenuItem;\n"
                                "    miUndo: TMenuItem;\n"
                                "    //=== popRules ===\n"
                                "    popRules: TPopupMenu;\n"
                                "    miAdd: TMenuItem;\n"
                                "    miDelete: TMenuItem;\n",
                                "    //=== popRules ===\n"
                                "    //=== popStandard ===\n"
                                "    miAdd: TMenuItem;\n"
                                "    miCut: TMenuItem;\n"
                                "    miDelete: TMenuItem;\n"
                                "    miUndo: TMenuItem;\n"
                                "    popRules: TPopupMenu;\n"
                                "    popStandard: TPopupMenu;\n"},
                      GroupCase{"ACommentStaysAboveItsField",
                                "    Edit2: TEdit;\n"
                                "    // the user's name\n"
                                "    NameEdit: TEdit;\n"
                                "    Button1: TButton;\n",
                                "    Edit2: TEdit;\n"
                                "    // the user's name\n"
                                "    NameEdit: TEdit;\n"
                                "    Button1: TButton;\n",
                                "    // the user's name\n"
                                "    Button1: TButton;\n"
                                "    Edit2: TEdit;\n"
                                "    NameEdit: TEdit;\n"},
                      GroupCase{"ADocCommentOverLinesStaysUnderTheHeader",
                                "    { The main window,\n"
                                "      with its panel. }\n"
                                "    Panel1: TPanel;\n"
                                "    Button2: TButton;\n"
                                "    Button1: TButton;\n",
                                "    { The main window,\n"
                                "      with its panel. }\n"
                                "    Panel1: TPanel;\n"
                                "    Button1: TButton;\n"
                                "    Button2: TButton;\n",
                                "    { The main window,\n"
                                "      with its panel. }\n"
                                "    Button1: TButton;\n"
                                "    Button2: TButton;\n"
                                "    Panel1: TPanel;\n"},
                      GroupCase{"BlankLineGroupsSortApart",
                                "    Label2: TLabel;\n"
                                "    Label1: TLabel;\n"
                                "\n"
                                "    Edit2: TEdit;\n"
                                "    Edit1: TEdit;\n"
                                "  \t\n"
                                "    Alpha: TEdit;\n",
                                "    Label1: TLabel;\n"
                                "    Label2: TLabel;\n"
                                "\n"
                                "    Edit1: TEdit;\n"
                                "    Edit2: TEdit;\n"
                                "  \t\n"
                                "    Alpha: TEdit;\n",
                                "\n"
                                "    Alpha: TEdit;\n"
                                "    Edit1: TEdit;\n"
                                "    Edit2: TEdit;\n"
                                "    Label1: TLabel;\n"
                                "    Label2: TLabel;\n"
                                "  \t\n"},
                      // A blank line under a comment is what the comment holds, not the
                      // field below it.
                      GroupCase{"ABlankLineUnderACommentHoldsNothing",
                                "    // buttons\n"
                                "\n"
                                "    OK: TButton;\n"
                                "    Cancel: TButton;\n",
                                "    // buttons\n"
                                "\n"
                                "    Cancel: TButton;\n"
                                "    OK: TButton;\n",
                                "\n"
                                "    // buttons\n"
                                "    Cancel: TButton;\n"
                                "    OK: TButton;\n"},
                      GroupCase{"TwoCommentsHoldTheFieldUnderTheSecond",
                                "    // one\n"
                                "    (* two *)\n"
                                "    Zed: TEdit;\n"
                                "    Beta: TEdit;\n"
                                "    Alpha: TEdit;\n",
                                "    // one\n"
                                "    (* two *)\n"
                                "    Zed: TEdit;\n"
                                "    Alpha: TEdit;\n"
                                "    Beta: TEdit;\n",
                                "    (* two *)\n"
                                "    // one\n"
                                "    Alpha: TEdit;\n"
                                "    Beta: TEdit;\n"
                                "    Zed: TEdit;\n"},
                      GroupCase{"RegionMarkersBoundARunButHoldNothing",
                                "    Zed: TEdit;\n"
                                "    {%region Buttons}\n"
                                "    OKButton: TButton;\n"
                                "    CancelButton: TButton;\n"
                                "    {%EndRegion}\n"
                                "    Beta: TEdit;\n"
                                "    Alpha: TEdit;\n",
                                "    Zed: TEdit;\n"
                                "    {%region Buttons}\n"
                                "    CancelButton: TButton;\n"
                                "    OKButton: TButton;\n"
                                "    {%EndRegion}\n"
                                "    Alpha: TEdit;\n"
                                "    Beta: TEdit;\n",
                                "    {%EndRegion}\n"
                                "    {%region Buttons}\n"
                                "    Alpha: TEdit;\n"
                                "    Beta: TEdit;\n"
                                "    CancelButton: TButton;\n"
                                "    OKButton: TButton;\n"
                                "    Zed: TEdit;\n"},
                      // `{%regions` is no marker, only a comment: the field under it stays.
                      GroupCase{"ACommentThatOnlyLooksLikeAMarkerHolds",
                                "    {%regions}\n"
                                "    Zed: TEdit;\n"
                                "    Alpha: TEdit;\n",
                                "    {%regions}\n"
                                "    Zed: TEdit;\n"
                                "    Alpha: TEdit;\n",
                                "    {%regions}\n"
                                "    Alpha: TEdit;\n"
                                "    Zed: TEdit;\n"},
                      GroupCase{"LeadingBlanksCountOnlyInTheWholeBlock",
                                "  Zed: TEdit;\n"
                                "\t\tMid: TEdit;\n"
                                "      Alpha: TEdit;\n"
                                "  alpha: TEdit;\n",
                                "      Alpha: TEdit;\n"
                                "  alpha: TEdit;\n"
                                "\t\tMid: TEdit;\n"
                                "  Zed: TEdit;\n",
                                "      Alpha: TEdit;\n"
                                "  alpha: TEdit;\n"
                                "  Zed: TEdit;\n"
                                "\t\tMid: TEdit;\n"},
                      // A comment after a field belongs to the field; a field over lines
                      // under a comment stays whole.
                      GroupCase{"CommentsAfterFieldsMoveWithThem",
                                "    Zed: TEdit; // last\n"
                                "    Alpha: TEdit; { first\n"
                                "      of all }\n"
                                "    // held\n"
                                "    Chart1:\n"
                                "      TChart;\n"
                                "    Beta: TEdit;\n",
                                "    Alpha: TEdit; { first\n"
                                "      of all }\n"
                                "    Zed: TEdit; // last\n"
                                "    // held\n"
                                "    Chart1:\n"
                                "      TChart;\n"
                                "    Beta: TEdit;\n",
                                "    // held\n"
                                "    Alpha: TEdit; { first\n"
                                "      of all }\n"
                                "    Beta: TEdit;\n"
                                "    Chart1:\n"
                                "      TChart;\n"
                                "    Zed: TEdit; // last\n"},
                      GroupCase{"ACommentLastHoldsNothingBelowIt",
                                "    Beta: TEdit;\n"
                                "    Alpha: TEdit;\n"
                                "    // the end\n",
                                "    Alpha: TEdit;\n"
                                "    Beta: TEdit;\n"
                                "    // the end\n",
                                "    // the end\n"
                                "    Alpha: TEdit;\n"
                                "    Beta: TEdit;\n"}),
    testing::CaseName());

// A long block is read in pieces at the same time: blank lines and comments
// stay wherever the pieces' bounds fall, a comment over a bound included,
// and each group between them sorts on its own.
TEST(LongGroups, StayWhereverThePiecesEnd) {
  // The numbers in the field names run from twice this value, 200000, down to 100001, so they all
  // have six digits. Text order equals number order only because of that: B99999 would sort after
  // B100000.
  constexpr size_t kFields = 100000;
  // Compared below with lines of the block alone, the class header not counted. The value is
  // 24576, well inside the 100000 fields, so there are groups on both sides of it.
  constexpr size_t kBound = 3 * 8192;  // where a piece of the reading ends
  std::string block, expected;
  std::vector<std::string> group;  // the fields since the last line that stays
  auto flush = [&] {
    // Plain string order is enough here: the fields of a group share their indent, first letter,
    // number of digits and type, so the digits alone decide.
    std::sort(group.begin(), group.end());
    for (const std::string& line : group) expected += line;
    // Without this the next flush would write the same fields into expected again.
    group.clear();
  };
  // Puts lines that keep their place into both texts. The flush has to come first: the fields
  // gathered so far stand above these lines, so their sorted form must reach expected before the
  // lines do.
  auto stays = [&](const std::string& lines) {
    flush();
    block += lines;
    expected += lines;
  };
  size_t line = 0;  // lines so far
  // Records that the comment was placed, for the assertion after the loop.
  bool over_bound = false;
  for (size_t k = 0; k < kFields; ++k) {
    // A blank line comes before fields 0, 997, 1994 and so on, 101 in all, so the block opens with
    // one. They stand 998 lines apart, which does not divide 8192, so their distance from the
    // bounds shifts from piece to piece.
    if (k % 997 == 0) {
      stays("\n");
      ++line;
    }
    if (!over_bound && line + 1 == kBound) {
      // A comment over the bound, and the field it holds.
      stays("    { over\n      the bound }\n    Z: TEdit;\n");
      // Two lines of comment and one for Z. Z sorts after the B names, so if the comment did not
      // hold it, it would turn up at the end of the fields that follow.
      line += 3;
      over_bound = true;
    }
    // Names that sort in the reverse order of their making.
    const std::string field = "    B" + std::to_string(kFields * 2 - k) + ": TEdit;\n";
    // The input takes the field in the order it is made, highest number first, while group keeps
    // it back until the next flush sorts it into expected.
    block += field;
    group.push_back(field);
    ++line;
  }
  // The fields from k = 99700 on follow the last blank line, so no later call of stays writes them
  // out.
  flush();
  // Without the comment the compare below could still pass while the bound went untested. A change
  // to the field count, the bound or the 997 can make the loop miss the spot.
  ASSERT_TRUE(over_bound);
  // Each text is about two megabytes, and EXPECT_EQ would print them on a mismatch. A refusal
  // fails here as well, since its message is not the expected block.
  EXPECT_TRUE(Sorted(block, Grouping::kKeepGroups) == expected);
}

// Refusals of items that are no fields, or hold a directive, come only from
// a move that would touch them.
struct MoveCase {
  const char* name;
  const char* block;  // its first line is the unit's line 2
  // Decides which items move at all, and so whether an unmovable one is touched: under
  // kKeepGroups, for instance, a comment holds Get in its place.
  Grouping grouping;
  const char* outcome;  // the block sorted, or the refusal's message
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

// An accepted block and a refused one go through the same compare, since Sorted returns the
// message in place of the text. An accepted result must match to the byte, the unmovable item's
// own line included.
TEST_P(Moves, AreRefusedOnlyWhereTheyTouchAnUnmovableItem) {
  EXPECT_EQ(Sorted(GetParam().block, GetParam().grouping), GetParam().outcome);
}

constexpr const char* kNotFields =
    "u.pas:3: Cannot sort the declaration block: the declaration that starts here is not a list "
    "of fields";
constexpr const char* kDirective =
    "u.pas:3: Cannot sort the declaration block: the declaration that starts here holds a "
    "compiler directive";

// An item's position alone does not decide. Zed, Get, Alpha would become Alpha, Get, Zed: Get is
// still second, yet its neighbours have changed sides around it, so the block is refused. Alpha,
// Get, Zed is in order already and passes. In the group of Zed and Get, Get would go first, which
// is again a refusal, while a comment holds Get and lets Zed and Alpha below it swap. The lines
// with IFDEF and ENDIF pass because Alpha, Beta, Gamma needs no move.
INSTANTIATE_TEST_SUITE_P(
    Cases, Moves,
    ::testing::Values(
        MoveCase{"InPlaceWithTheSameItemsAbove",
                 "    Alpha: TEdit;\n    Get: Integer: Integer;\n    Zed: TEdit;\n",
                 Grouping::kWholeBlock,
                 "    Alpha: TEdit;\n    Get: Integer: Integer;\n    Zed: TEdit;\n"},
        MoveCase{"MovedInTheWholeBlock",
                 "    Zed: TEdit;\n    Get: Integer: Integer;\n    Alpha: TEdit;\n",
                 Grouping::kWholeBlock, kNotFields},
        MoveCase{"HeldUnderAComment",
                 "    // getter\n    Get: Integer: Integer;\n    Zed: TEdit;\n"
                 "    Alpha: TEdit;\n",
                 Grouping::kKeepGroups,
                 "    // getter\n    Get: Integer: Integer;\n    Alpha: TEdit;\n"
                 "    Zed: TEdit;\n"},
        MoveCase{"InARunOfItsOwn",
                 "    Zed: TEdit;\n    Get: Integer: Integer;\n\n    Alpha: TEdit;\n",
                 Grouping::kKeepGroups, kNotFields},
        // Nothing moves the directive's line, but a field would pass it.
        MoveCase{"PassedByAnother", "    Zed: TEdit;\n    Mid: TEdit; {$R+}\n    Alpha: TEdit;\n",
                 Grouping::kWholeBlock, kDirective},
        MoveCase{"DirectivesInPlace",
                 "    Alpha: TEdit; {$IFDEF X}\n    Beta: TEdit; {$ENDIF}\n    Gamma: TEdit;\n",
                 Grouping::kKeepGroups,
                 "    Alpha: TEdit; {$IFDEF X}\n    Beta: TEdit; {$ENDIF}\n    Gamma: TEdit;\n"}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
