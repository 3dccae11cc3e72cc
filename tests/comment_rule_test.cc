// Whether a unit's comments nest: the directives at its head, as Free Pascal
// takes them, and the form file beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pascal/comment_rule.h"
#include "tests/support/split_lines.h"

namespace quorvel {
namespace {

using testing::SplitLines;

struct HeadCase {
  const char* head;
  const char* reads;  // "nests", "flat" or "unsure"
};

class Head : public ::testing::TestWithParam<HeadCase> {};

TEST_P(Head, SaysWhetherCommentsNest) {
  // The added lines set a trap: `type` ends the head, so the objfpc directive behind it must not
  // count. For the head `unit U;` the answer has to stay "unsure", where reading on would give
  // "nests".
  const std::string text = std::string(GetParam().head) + "\ntype\n  {$mode objfpc}\n";
  const std::vector<std::string_view> lines = SplitLines(text);
  const std::optional<bool> nests = CommentsNestByHead(lines);
  // The optional is tested before it is read. `std::string` on one side makes this a comparison of
  // contents, not of pointers.
  EXPECT_EQ(!nests   ? "unsure"
            : *nests ? "nests"
                     : "flat",
            std::string(GetParam().reads))
      << GetParam().head;
}

// FPC counts as defined, so `{$ifndef fpc}` drops its first branch and takes the `{$else}`, while
// a condition on LCL or on a version leaves the answer open. An include leaves it open too, until
// a later mode settles it; `{$I+}` is a switch and includes nothing. After `{ licence { 2024 }`
// the mode directive is code if comments are flat but lies in the comment if they nest, so it
// cannot decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, Head,
    ::testing::Values(
        HeadCase{"unit U;\n{$mode objfpc}{$H+}\ninterface", "nests"},
        HeadCase{"{$MODE FPC}{$modeswitch class}\nprogram P;", "nests"},
        HeadCase{"unit U;\n{$Mode Delphi}", "flat"}, HeadCase{"{$mode delphiunicode}", "flat"},
        HeadCase{"{$mode tp}", "flat"}, HeadCase{"{$mode macpas}", "flat"},
        HeadCase{"(*$mode objfpc*)", "nests"},
        HeadCase{"{$mode delphi}\n{$modeswitch nestedcomments}", "nests"},
        HeadCase{"{$mode delphi}{$MODESWITCH NestedComments+}", "nests"},
        HeadCase{"{$mode delphi}{$modeswitch nestedcomments on}", "nests"},
        HeadCase{"{$mode objfpc}{$modeswitch nestedcomments-}", "flat"},
        HeadCase{"{$modeswitch nestedcomments off}", "flat"},
        HeadCase{"{$IFDEF FPC}{$MODE objfpc}{$ENDIF}", "nests"},
        HeadCase{"{$ifndef fpc}{$mode objfpc}{$else}{$mode delphi}{$endif}", "flat"},
        HeadCase{"{$IFDEF FPC}\n  {$IFNDEF FPC}{$mode delphi}{$ENDIF}\n{$mode objfpc}\n{$ENDIF}",
                 "nests"},
        HeadCase{"{$IFDEF LCL}{$mode objfpc}{$ENDIF}", "unsure"},
        HeadCase{"{$IF FPC_FULLVERSION > 30000}{$mode objfpc}{$IFEND}", "unsure"},
        HeadCase{"unit U;\n{$I defines.inc}", "unsure"},
        HeadCase{"unit U;\n{$I defines.inc}\n{$mode delphi}", "flat"},
        HeadCase{"unit U;\n{$I+}{$mode delphi}", "flat"}, HeadCase{"unit U;", "unsure"},
        HeadCase{"// {$mode objfpc}", "unsure"},
        HeadCase{"{ licence\n  { 2024 }\n{$mode objfpc}", "unsure"},
        HeadCase{"(* licence (* 2024 *)\n{$mode delphi}", "unsure"},
        HeadCase{"{ licence (* 2024 }\n{$mode delphi}", "flat"},
        HeadCase{"unit U;\ninterface\nuses Classes;\n{$mode delphi}", "unsure"}),
    [](const auto& c) { return "Head" + std::to_string(c.index); });

// Where no comment can hold its own opener, one reading serves.
TEST(MayNest, OnlyWhereACommentCanHoldItsOwnOpener) {
  const auto may_nest = [](std::string_view text) { return CommentsMayNest(SplitLines(text)); };
  // A comment of the other kind inside does not count. The star of `(*)` belongs to the opener, so
  // `(*) *)` is one whole comment, and in `(*) (* *)` below the second opener lies inside the
  // first.
  EXPECT_FALSE(may_nest("{ a } { b }\n(* c *) (* d *)\n{ e (* f *) }\n(* g { } *)\n(*) *)"));
  EXPECT_FALSE(may_nest("S = '}'; (* a *)\nX: T; // )"));
  EXPECT_TRUE(may_nest("{ a\n  { b }"));
  EXPECT_TRUE(may_nest("(* a (* b *)"));
  EXPECT_TRUE(may_nest("(*) (* *)"));
  // The answer is yes although the first brace stands in a string: the question is whether
  // comments may nest, not whether they do.
  EXPECT_TRUE(may_nest("S = '{'; { a }"));
}

// A reading under which the unit's `end.` lies in a comment is not the
// compiler's.
TEST(ReadsToAnEnd, OnlyWhereTheEndStandsInCode) {
  // Flat, the `}` under the author closes the comment and `end.` is code. Nested, two braces are
  // open by then, so one stays open over the rest of the unit.
  const std::string licence = "{ licence\n{\n  @author\n}\nunit U;\nend.\n";
  EXPECT_TRUE(ReadsToAnEnd(SplitLines(licence), false));
  EXPECT_FALSE(ReadsToAnEnd(SplitLines(licence), true));
  // Flat, the first `}` closes the comment and the `(*` behind it opens one that never closes.
  // Nested, that `(*` is plain text and the second `}` closes the outer brace.
  const std::string nested = "{ a { } (* }\nunit U;\nend.\n";
  EXPECT_FALSE(ReadsToAnEnd(SplitLines(nested), false));
  EXPECT_TRUE(ReadsToAnEnd(SplitLines(nested), true));
  EXPECT_FALSE(ReadsToAnEnd(SplitLines("unit U;\nend;\n"), false));
  EXPECT_TRUE(ReadsToAnEnd(SplitLines("unit U;\nend .\n{ notes"), true));
}

// Reading each line once where the two readings stand alike finds what the
// two readings apart find: units whose readings part, meet again or part
// in the line of their `end.`.
TEST(ReadsToAnEnd, BothWaysAsEachWay) {
  const char* const units[] = {
      "{ licence\n{\n  @author\n}\nunit U;\nend.\n",
      "{ a { } (* }\nunit U;\nend.\n",
      "unit U;\n{ a { b } }\nend.\n",
      "unit U;\n{ a { b }\nend.\n",
      "unit U;\n{ a { b } } end.\n",
      "unit U;\nend { a { b } . }.\n",
      "unit U; (* a (* b *) c *)\nend\n.\n",
      "unit U; (* a (* b *)\n*)\nend.\n",
      "unit U; (*) *) end.\n",
      "unit U;\nend { { } .\n",
      "unit U;\nconst S = '''\n{ { }\n''';\nend.\n",
      "unit U;\nend;\n",
      "",
  };
  for (const char* unit : units) {
    const std::vector<std::string_view> lines = SplitLines(unit);
    // The flat reading comes first, the nested one second. The expected pair is computed, so a
    // unit can be added without working out its answers.
    const std::pair<bool, bool> apart = {ReadsToAnEnd(lines, false), ReadsToAnEnd(lines, true)};
    EXPECT_EQ(ReadsToAnEndBothWays(lines), apart) << unit;
  }
}

TEST(FormFile, LazarusFormsNestAndOthersDoNot) {
  EXPECT_TRUE(CommentsNestByFormFile("src/Unit1.lfm"));
  EXPECT_TRUE(CommentsNestByFormFile("src/UNIT1.LFM"));
  EXPECT_FALSE(CommentsNestByFormFile("src/Unit1.dfm"));
  EXPECT_FALSE(CommentsNestByFormFile("src/Unit1.fmx"));
}

}  // namespace
}  // namespace quorvel
