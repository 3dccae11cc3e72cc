// Reading a unit as Pascal: which line opens the class, the items of its
// block, and the blocks that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "env/error.h"
#include "pascal/declaration_block.h"
#include "sort/sort_run.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

// What the search makes of the lines: "none", "1-4" (first-last), with
// " items 0 2 3" when some item spans lines, " unmovable LINE REASON" for
// each item that must not move and " uses 0>2" for each item whose names a
// later one uses, or "refused LINE REASON" (LINE counting from 0).
std::string Why(Unsortable reason) {
  // Indexed by the numeric value of the reason, so the order must match that of the Unsortable
  // enumerators. A new reason needs its word at the same position, or the lookup below returns the
  // wrong word or reads beyond the array.
  const char* why[] = {"header-open", "past-end", "not-fields", "directive",
                       "names-below", "modes",    "line-ends"};
  return why[static_cast<int>(reason)];
}

// Turns a search into one line of text, so that a case can state bounds, items, reasons and
// refusals together and a failure shows them all. The search is passed in, which lets the same
// cases run through different entry points.
std::string Outcome(const std::function<std::optional<DeclarationBlock>(LineSpan)>& find,
                    const std::vector<std::string>& lines) {
  std::vector<std::string_view> views(lines.begin(), lines.end());
  try {
    std::optional<DeclarationBlock> block = find(views);
    if (!block) return "none";
    std::string out = std::to_string(block->first) + "-" + std::to_string(block->last);
    // Item starts are kept only when some item covers more than one line. Otherwise the list is
    // empty, each line being an item, and the text stops at the bounds.
    if (!block->items.empty()) {
      out += " items";
      for (size_t k : block->items) {
        out += ' ';
        out += std::to_string(k);
      }
    }
    for (const UnmovableItem& item : block->unmovable) {
      // The start is relative to the block, so adding its first line gives a line of the unit.
      // That makes it comparable with the line in a refusal.
      out += " unmovable " + std::to_string(block->first + item.start) + " " + Why(item.reason);
    }
    if (!block->name_uses.empty()) out += " uses";
    // Both numbers are starting lines relative to the block, not positions in the list of items.
    // In EnumerationOverLines the second item is written as 3, because three lines come before it.
    for (auto [declares, uses] : block->name_uses) {
      out += ' ' + std::to_string(declares) + '>' + std::to_string(uses);
    }
    return out;
  } catch (const UnsortableBlock& e) {
    // A refusal gives no block at all, unlike an unmovable item, which is reported with a block
    // that was found. Its line already counts from the start of the unit, so nothing is added.
    return "refused " + std::to_string(e.line()) + " " + Why(e.reason());
  }
}

// Lines and the text that Outcome should make of them. Two suites share this type, each with its
// own searches.
struct ItemCase {
  const char* name;
  std::vector<std::string> lines;
  const char* outcome;
};

class Items : public ::testing::TestWithParam<ItemCase> {};

// Gives the search the one-argument form that Outcome calls. FindDeclarationBlock is also called
// with a second argument, so its bare name would not fit there.
std::optional<DeclarationBlock> FlatBlock(LineSpan lines) { return FindDeclarationBlock(lines); }

TEST_P(Items, FindsTheBlockAndItsItems) {
  EXPECT_EQ(Outcome(FlatBlock, GetParam().lines), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Items,
    ::testing::Values(
        ItemCase{"OneLineItemsKeepNoStarts",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "", "    { buttons }",
                  "    A: TButton; // first", "  private"},
                 "1-4"},
        ItemCase{"DeclarationOverTwoLines",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    ChartAxisTransformations1:",
                  "      TChartAxisTransformations;", "    A: TButton;", "  private"},
                 "1-4 items 0 1 3"},
        ItemCase{"BraceCommentOverLines",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    { the buttons",
                  "      below }", "    A: TButton;", "    procedure X;"},
                 "1-4 items 0 1 3"},
        ItemCase{"ParenStarCommentAfterAField",
                 {"  TForm1 = class(TForm)", "    B: TButton; (* says", "      more *)",
                  "    A: TButton;", "  private"},
                 "1-3 items 0 2"},
        ItemCase{"InlineRecordOnOneLine",
                 {"  TForm1 = class(TForm)", "    Pt: record X, Y: Integer; end;",
                  "    A: TButton;", "  private"},
                 "1-2"},
        ItemCase{
            "InlineRecordOverLines",
            {"  TForm1 = class(TForm)", "    Pt: record", "      X, Y: Integer;",
             "      case Byte of 0: (Z: Word); end; B: TButton;", "    A: TButton;", "  private"},
            "1-4 items 0 3"},
        ItemCase{"BracketsOverLines",
                 {"  TForm1 = class(TForm)", "    Names: array[0..1] of", "      string;",
                  "    Sizes: array[0..", "      1] of Integer;", "  private"},
                 "1-4 items 0 2"},
        ItemCase{"SeveralFieldsAndNamesOnALine",
                 {"  TForm1 = class(TForm)", "    B, C: TButton; &Type: TEdit;", "    A: TButton;",
                  "  private"},
                 "1-2"},
        ItemCase{"MarkerInACommentIsNoClassLine",
                 {"{ TForm1 = class(TForm)", "  X: Y; }", "// TForm1 = class(TForm)",
                  "  S = 'class(TForm)';", "  TForm1 = class(TForm)", "    B: TButton;",
                  "    A: TButton;", "  private"},
                 "5-6"},
        ItemCase{"ClassesClosedOnTheirLineArePassedOver",
                 {"  TA = class(TForm) end;", "  TB = class(TForm);", "  TKind =", "    (kOne,",
                  "     kTwo);", "const"},
                 "none"},
        ItemCase{"NextCandidateAfterAClosedClass",
                 {"  TA = class(TForm)   end;", "  TForm1 = class(TForm)", "    B: TButton;",
                  "    A: TButton;", "  private"},
                 "2-3"},
        ItemCase{"LastFieldWithoutSemicolon",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    A: TButton", "  end;"},
                 "refused 2 past-end"},
        ItemCase{"EndLineFallsInAComment",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    { old:", "    procedure X; }",
                  "    A: TButton;", "  private"},
                 "refused 2 past-end"},
        ItemCase{"RecordWhoseEndEndsTheBlock",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    Pt: record",
                  "      X: Integer;", "    end;", "  private"},
                 "refused 2 past-end"},
        ItemCase{"HeaderEndsInAComment",
                 {"  TForm1 = class(TForm) { the", "    main form }", "    B: TButton;",
                  "    A: TButton;", "  private"},
                 "refused 0 header-open"},
        ItemCase{"SecondClassLineIsNoField",
                 {"  TForm1 = class(TForm)", "    A: TA;", "    B: TB;", "  TForm2 = class(TForm)",
                  "    C: TC;", "  private"},
                 "1-4 items 0 1 2 unmovable 3 not-fields"},
        ItemCase{"StatementIsNoField",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    X := 1;", "  private"},
                 "1-2 unmovable 2 not-fields"},
        ItemCase{"TwoFieldsRunTogether",
                 {"  TForm1 = class(TForm)", "    B: TButton", "    A: TButton;", "  private"},
                 "1-2 items 0 unmovable 1 not-fields"},
        ItemCase{"DirectiveAfterAField",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    A: TButton; {$IFDEF X}",
                  "    C: TButton; {$ENDIF}", "  private"},
                 "1-3 unmovable 2 directive unmovable 3 directive"},
        ItemCase{"NamesBeyondAsciiAreNoSectionWords",
                 {"  TForm1 = class(TForm)", "    Endé: TButton;", "    Classé: TLabel;",
                  "    Aé: TEdit;", "  private"},
                 "1-3"},
        ItemCase{"ProceduralAndMethodTypes",
                 {"  TForm1 = class(TForm)", "    FGet: function(A: Integer): Integer;",
                  "    FCb: function: Boolean of object;",
                  "    F: function(const S: string = 'x'): Integer of object;",
                  "    FRef: reference to function: Integer;", "  private"},
                 "1-4"},
        ItemCase{"ProceduralTypeOverLines",
                 {"  TForm1 = class(TForm)", "    FGet: function(A: Integer;",
                  "      B: Byte):", "      Integer of object;", "    A: TA;", "  private"},
                 "1-4 items 0 3"},
        ItemCase{"SecondResultColonIsNoField",
                 {"  TForm1 = class(TForm)", "    B: TB;", "    F: function: Integer: Byte;",
                  "  private"},
                 "1-2 unmovable 2 not-fields"},
        ItemCase{
            "ColonAfterANonFunctionTypeIsNoField",
            {"  TForm1 = class(TForm)", "    B: TB;", "    F: functions: Integer;", "  private"},
            "1-2 unmovable 2 not-fields"},
        ItemCase{"EnumerationsAndTheirUses",
                 {"  TForm1 = class(TForm)", "    Zed: (zOne, zTwo = 5);",
                  "    Mid: set of (mA, mB);", "    Alpha: array[ZONE..zTwo] of Integer;",
                  "    R: record K: (kA, kB); end;", "    S: set of kA..kB; T: zOne..zOne;",
                  "    G: function(mA: Integer): Byte;", "  private"},
                 "1-6 uses 0>2 0>4 1>5 3>4"},
        ItemCase{"EnumerationOverLines",
                 {"  TForm1 = class(TForm)", "    Zed: (", "      zOne,", "      zTwo);",
                  "    Alpha: array[zTwo..zTwo] of Integer;", "  private"},
                 "1-4 items 0 3 uses 0>3"},
        ItemCase{"QuotesAndBracesInStrings",
                 {"  TForm1 = class(TForm)", "    B: TButton; // it's {", "    A: TButton;",
                  "  private"},
                 "1-2"}),
    testing::CaseName());

// Comments read where they nest (Free Pascal's fpc and objfpc modes) and
// where they do not, and multi-line strings, which hide every marker.
struct ReadingCase {
  // The two outcomes belong to the same lines: flat when a comment ends at its first closer,
  // nested when an opener of the same kind inside it needs a closer of its own.
  const char* name;
  std::vector<std::string> lines;
  const char* flat;
  const char* nested;
};

class Readings : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Readings, FindTheBlockAndItsItemsEachWay) {
  // Each reading is checked by two routes, the direct search and the class lookup followed by
  // BlockAfterHeader, and both must give the same text.
  const ReadingCase& c = GetParam();
  EXPECT_EQ(Outcome([](LineSpan lines) { return FindDeclarationBlock(lines, false); }, c.lines),
            c.flat);
  EXPECT_EQ(Outcome([](LineSpan lines) { return FindDeclarationBlock(lines, true); }, c.lines),
            c.nested);
  // Builds the second route for one reading. The inner function copies the flag because it
  // outlives the call that made it.
  const auto after_header = [](bool nests) {
    return [nests](LineSpan lines) -> std::optional<DeclarationBlock> {
      std::optional<ClassHeader> header = FindClassLine(lines, "TForm1", nests);
      if (!header) return std::nullopt;
      // No flag is passed here, so the header has to carry the reading on into the block. Without
      // that, BraceInABrace could not come out differently for the two flags.
      return BlockAfterHeader(lines, *header);
    };
  };
  EXPECT_EQ(Outcome(after_header(false), c.lines), c.flat);
  EXPECT_EQ(Outcome(after_header(true), c.lines), c.nested);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Readings,
    ::testing::Values(
        ReadingCase{"BraceInABrace",
                    {"  TForm1 = class(TForm)", "    { a { b }", "    Zed: Integer; // }",
                     "    Alpha: Integer;", "  private"},
                    "1-3",
                    "1-3 items 0 2"},
        ReadingCase{"ParenStarInAParenStar",
                    {"  TForm1 = class(TForm)", "    (* a (* b *)", "    Zed: Integer; // *)",
                     "    Alpha: Integer;", "  private"},
                    "1-3",
                    "1-3 items 0 2"},
        ReadingCase{"OtherKindDoesNotNest",
                    {"  TForm1 = class(TForm)", "    { a (* b }", "    Zed: Integer; (* { *)",
                     "    Alpha: Integer;", "  private"},
                    "1-3",
                    "1-3"},
        ReadingCase{"OuterAndInnerOnALine",
                    {"  TForm1 = class(TForm)", "    B: TB;", "    { outer { inner } }",
                     "    A: TA;", "  private"},
                    "1-3 items 0 1 unmovable 2 not-fields",
                    "1-3"},
        ReadingCase{"NestedCommentHidesTheClassLine",
                    {"{ { }", "  TForm1 = class(TForm)", "    B: TB;", "    A: TA;", "  end;", "}",
                     "  TForm1 = class(TForm)", "    D: TD;", "    C: TC;", "  private"},
                    "2-3",
                    "7-8"},
        ReadingCase{"MultiLineStringBeforeTheForm",
                    {"const S = '''", "  TForm1 = class(TForm)", "    B: TB; {", "  procedure",
                     "  ''';", "  TForm1 = class(TForm)", "    D: TD;", "    C: TC;", "  private"},
                    "6-7",
                    "6-7"},
        ReadingCase{"MultiLineStringInADefault",
                    {"  TForm1 = class(TForm)", "    F: function(const S: string =", "      '''",
                     "      private", "      '''): Integer of object;", "    A: TA;", "  private"},
                    "1-5 items 0 4",
                    "1-5 items 0 4"},
        ReadingCase{
            "FiveQuotesCloseOnlyWithFive",
            {"const S = '''''", "  '''", "  TForm1 = class(TForm)", "    B: TB;", "    A: TA;",
             "  '''''", "  TForm1 = class(TForm)", "    D: TD;", "    C: TC;", "  private"},
            "7-8",
            "7-8"},
        ReadingCase{
            "EvenQuotesAreAPlainString",
            {"const S = ''''", "  TForm1 = class(TForm)", "    B: TB;", "    A: TA;", "  private"},
            "2-3",
            "2-3"}),
    testing::CaseName());

// Read where comments do not nest, the block tells whether some comment up
// to its end held its own opener: only then could nesting read it otherwise.
TEST(OpenerInComment, IsSeenUpToTheBlocksEnd) {
  // Wraps the given lines in a class with two fields, so a block is always found and the result
  // can be read without a check.
  const auto seen = [](std::vector<std::string> lines) {
    lines.insert(lines.begin(), "  TForm1 = class(TForm)");
    // The last line holds an opener inside a comment but stands behind the line that ends the
    // block. It must not count, or the first expectation below would fail.
    lines.insert(lines.end(), {"    B: TB;", "    A: TA;", "  private", "{ { }"});
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    return FindDeclarationBlock(views, false)->opener_in_comment;
  };
  // An opener of the other kind does not count, nor do braces in a line comment, because neither
  // could change where a comment ends.
  EXPECT_FALSE(seen({"    { a } (* b *) { c (* d }", "    (* e { *) // { {"}));
  EXPECT_TRUE(seen({"    { a {", "    }"}));
  EXPECT_TRUE(seen({"    (* a", "      (* b *)"}));
  // In "(*)" the star can finish an opener or begin a closer. Flat reading closes the comment
  // there, yet it still has to be reported, since nesting would take it as an opener.
  EXPECT_TRUE(seen({"    (* a (*) *)"}));
  // The blank in "( *)" keeps the first comment free of an opener, so the result rests on the
  // "(*)" that closes the second one.
  EXPECT_TRUE(seen({"    (* a ( *) (* b (*)"}));
}

// A long block is read in pieces at the same time: its items are the same
// wherever the pieces' bounds fall, an item over a bound included.
struct LongItemsCase {
  const char* name;
  // Fields with an even number get a third line, because their trailing comment is closed on a
  // line of its own.
  std::vector<size_t> two_line;  // fields (counted from 0) that span two lines
  // Since 0 stands for none, the first field cannot be the statement. A field that is also listed
  // as spanning lines stays a declaration, because that branch is tried first.
  size_t wrong = 0;              // when not 0: the field that is a statement
};

class LongItems : public ::testing::TestWithParam<LongItemsCase> {};

TEST_P(LongItems, AreTheSameWhereverThePiecesEnd) {
  constexpr size_t kFields = 100000;
  const LongItemsCase& c = GetParam();
  std::vector<std::string> lines = {"  TForm1 = class(TForm)"};
  std::string expected = "1-";
  std::string items;
  size_t wrong_line = 0;
  for (size_t k = 0; k < kFields; ++k) {
    items += ' ';
    items += std::to_string(lines.size() - 1);
    const std::string name = "    B" + std::to_string(k);
    if (std::find(c.two_line.begin(), c.two_line.end(), k) != c.two_line.end()) {
      lines.push_back(name + ":");
      lines.push_back("      TButton; { over");
      // An odd field closes its comment on its second line. An even one leaves it open, so the
      // item goes on after the semicolon and a bound can fall inside the comment.
      lines.back() += k % 2 ? " }" : "";
      if (k % 2 == 0) lines.push_back("      two lines }");
    } else if (k == c.wrong && k != 0) {
      wrong_line = lines.size();
      lines.push_back(name + " := 1;");
    } else {
      lines.push_back(name + ": TButton;");
    }
  }
  lines.push_back("  private");
  // The last index belongs to "private", so the block ends one before it. With one line for each
  // field there are 100002 lines in all and the block is "1-100000".
  expected += std::to_string(lines.size() - 2);
  // The collected starts are compared only if some field spans lines, because a block of one-line
  // items reports none.
  if (!c.two_line.empty()) expected += " items" + items;
  if (c.wrong != 0) expected += " unmovable " + std::to_string(wrong_line) + " not-fields";
  EXPECT_EQ(Outcome(FlatBlock, lines), expected);
}

// Field 99999 is the last one, so its case also covers an item over two lines that ends exactly
// where the block does.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongItems,
    ::testing::Values(LongItemsCase{"OneLineEach", {}},
                      LongItemsCase{"OverThePiecesBounds", {8190, 8191, 16383, 40000, 99999}},
                      LongItemsCase{"ACommentOverABound", {24574}},
                      LongItemsCase{"AStatementInALaterPiece", {}, 70000},
                      LongItemsCase{"AStatementAfterAnItemOverABound", {8191}, 8195}),
    testing::CaseName());

// The block of a class named by the form file or derived from a given class.
std::optional<DeclarationBlock> AfterFrameHeader(LineSpan lines) {
  // The ancestor decides here and the class name is not looked at, while the function below goes
  // by the class name alone.
  std::optional<ClassHeader> header = FindClassLineDerivedFrom(lines, {"TBase"});
  if (!header) return std::nullopt;
  return BlockAfterHeader(lines, *header);
}
std::optional<DeclarationBlock> AfterNamedHeader(LineSpan lines) {
  std::optional<ClassHeader> header = FindClassLine(lines, "TFrameX");
  if (!header) return std::nullopt;
  return BlockAfterHeader(lines, *header);
}

class Headers : public ::testing::TestWithParam<ItemCase> {};

// Both lookups must settle on the same header, so each case names its class TFrameX and derives it
// from TBase.
TEST_P(Headers, BeginTheBlockAfterTheirParenthesis) {
  EXPECT_EQ(Outcome(AfterFrameHeader, GetParam().lines), GetParam().outcome);
  EXPECT_EQ(Outcome(AfterNamedHeader, GetParam().lines), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Headers,
    ::testing::Values(
        ItemCase{"HeaderOverTwoLines",
                 {"  TFrameX = class(TBase {$IFDEF X},", "    IOther {$ENDIF})", "    B: TButton;",
                  "    A: TButton;", "  private"},
                 "2-3"},
        ItemCase{"ClosedClassPassedOver",
                 {"  TFrameX = class(TBase) end;", "  TFrameX = class(TBase);",
                  "  TFrameX = class(TBase)", "    B: TButton;", "    A: TButton;", "  private"},
                 "3-4"},
        ItemCase{"HeaderInACommentPassedOver",
                 {"  {", "  TFrameX = class(TBase)", "  }", "  TFrameX = class(TBase)",
                  "    B: TButton;", "    A: TButton;", "  private"},
                 "4-5"},
        ItemCase{"HeaderEndsInBrackets",
                 {"  TFrameX = class(TBase) [Attr(", "    1)]", "    B: TButton;",
                  "    A: TButton;", "  private"},
                 "refused 0 header-open"},
        ItemCase{"HeaderNeverCloses", {"  TFrameX = class(TBase,", "    B: TButton;"}, "none"}),
    testing::CaseName());

// Items move whole, by their first lines; the written text says so.
TEST(ItemSort, MovesItemsWholeAndKeepsEqualOnesInOrder) {
  // The two fields differ only in case and stand with the small letter first. Plain byte order
  // would swap them, so their order in the result shows that they compare as equal and keep their
  // places.
  const std::string unit =
      "  TForm1 = class(TForm)\r\n"
      "    Chart1:\r\n"
      "      TChart;\r\n"
      "    { buttons,\r\n"
      "      all of them }\r\n"
      "    a: TEdit;\r\n"
      "    A: TEdit;\r\n"
      "  private\r\n";
  SortRun run(unit, "u.pas", SortOptions{});
  // The comment is an item of its own and is not tied to the field below it. It comes first
  // although the byte of its brace is higher than that of a letter, so the order is not one of raw
  // bytes.
  EXPECT_EQ(run.NewText(),
            "  TForm1 = class(TForm)\r\n"
            "    { buttons,\r\n"
            "      all of them }\r\n"
            "    a: TEdit;\r\n"
            "    A: TEdit;\r\n"
            "    Chart1:\r\n"
            "      TChart;\r\n"
            "  private\r\n");
}

// A refusal names the unit and the line, counting from 1, in one sentence.
TEST(ItemSort, RefusalNamesTheUnitAndTheLine) {
  // Returns the text of the refusal, or a fixed phrase when the unit is accepted. Other kinds of
  // exception are not caught and fail the test.
  auto message = [](const std::string& unit, SortOptions options = {}) {
    try {
      SortRun run(unit, "src/Unit1.pas", options);
    } catch (const BlockRefused& e) {
      return std::string(e.what());
    }
    return std::string("no refusal");
  };
  // The last field has no semicolon, so its declaration reads on into "end;". The line reported is
  // the one where the field starts, not the one where the block ends.
  EXPECT_EQ(message("TForm1 = class(TForm)\n  B: TButton;\n  A: TButton\nend;\n"),
            "src/Unit1.pas:3: Cannot sort the declaration block: the declaration that starts "
            "here runs past the end of the block");
  EXPECT_EQ(message("TForm1 = class(TForm) {\n}\n  B: TButton;\n  A: TButton;\nend;\n"),
            "src/Unit1.pas:1: Cannot sort the declaration block: the class header ends inside "
            "a comment, brackets or a record");
  EXPECT_EQ(message("TForm1 = class(TForm)\n  B: TButton;\n  X := 1;\n  A: TButton;\nend;\n"),
            "src/Unit1.pas:3: Cannot sort the declaration block: the declaration that starts "
            "here is not a list of fields");
  EXPECT_EQ(message("TForm1 = class(TForm)\n  Zed: (zOne, zTwo);\n"
                    "  Alpha: array[zOne..zTwo] of Integer;\nend;\n"),
            "src/Unit1.pas:3: Cannot sort the declaration block: the declaration that starts "
            "here uses names that the sort would declare below it");
  EXPECT_EQ(message("TForm1 = class(TForm)\n  B: TB;\n  { a { b }\n  Zed: Integer; // }\n"
                    "  Alpha: Integer;\nend;\n"),
            "src/Unit1.pas:3: Cannot sort the declaration block: the comments here end in other "
            "places in Delphi and in Free Pascal's objfpc mode, and the unit names no mode");
  // Here only the flat reading leaves stray text behind the comment. The refusal still gives the
  // differing comments as its reason and not a malformed field, since the nested reading is a
  // proper one.
  EXPECT_EQ(message("TForm1 = class(TForm)\n  B: TB;\n  A: TA { x { y } : } ;\nend;\n"),
            "src/Unit1.pas:3: Cannot sort the declaration block: the comments here end in other "
            "places in Delphi and in Free Pascal's objfpc mode, and the unit names no mode");
  // With line ends kept, each line takes its own along when it moves. The class line ends in a
  // lone carriage return, and the empty line sorted to the top is just a line feed. Side by side
  // they would read as one line end and a line would be lost.
  SortOptions kept;
  kept.keep_line_ends = true;
  EXPECT_EQ(message("TForm1 = class(TForm)\r  B: TB;\n\n  A: TA;\nend;\n", kept),
            "src/Unit1.pas:1: Cannot sort the declaration block: the line end here would make "
            "one with the empty line the sort puts after it");
  // The same mix does no harm here: the carriage return after A is followed by the text of B once
  // sorted, so no pair forms.
  EXPECT_EQ(message("TForm1 = class(TForm)\n  B: TB;\n\n  A: TA;\rend;\n", kept), "no refusal");
}

// Bytes after an end-of-file mark stop only a run that would drop them.
TEST(EndOfFileMark, RefusesOnlyWhereTheBytesWouldBeDropped) {
  // The mark is followed by two line ends, so there are bytes behind it that a run could lose.
  const std::string tail = "\x1a\r\n\r\n";
  SortOptions crlf;
  // Without a block there is nothing to sort, so the text has to come back byte for byte, tail
  // included, even under the default options.
  SortRun no_block("unit U;\r\nend.\r\n" + tail, "u.pas", crlf);
  EXPECT_FALSE(no_block.HasBlock());
  EXPECT_EQ(no_block.NewText(), "unit U;\r\nend.\r\n" + tail);

  const std::string unit = "TForm1 = class(TForm)\r\n  B: TB;\r\n  A: TA;\r\nend;\r\n" + tail;
  SortOptions kept;
  kept.keep_line_ends = true;
  // Keeping line ends also keeps the tail: the fields trade places and everything from the mark on
  // stays as it was.
  EXPECT_EQ(SortRun(unit, "u.pas", kept).NewText(),
            "TForm1 = class(TForm)\r\n  A: TA;\r\n  B: TB;\r\nend;\r\n" + tail);
  try {
    // The same unit under default options has to fail in the constructor, before any new text is
    // asked for. If it does not throw, the next statement reports the failure.
    SortRun run(unit, "u.pas", crlf);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Text after end-of-file mark in u.pas");
  }
}

}  // namespace
}  // namespace quorvel
