// The compiler as the judge: tricky form units, each compiled with Free
// Pascal before and after sorting, must still compile, or be refused with
// their bytes untouched.
#include <gtest/gtest.h>

#include <string>

#include "env/error.h"
#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace quorvel {
namespace {

using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

// The classes the units' fields and forms are of, as stubs, in every mode.
const std::string kBaseStubs =
    "  TComponent = class end;\n"
    "  TForm = class(TComponent) end;\n"
    "  TBase = class(TForm) end;\n"
    "  TButton = class end; TEdit = class end; TLabel = class end;\n"
    "  TChart = class end; TChartAxisTransformations = class end;\n";
// And those Delphi's mode adds.
const std::string kStubs = kBaseStubs +
                           "  IOther = interface end;\n"
                           "  TPair<A, B> = class end;\n";

// A unit Unit1 whose type section holds the stubs, then `types`.
std::string Unit(const std::string& types, const std::string& before_types = "") {
  // `before_types` goes between `interface` and the `type` keyword, so it can hold a comment or a
  // const section of its own. The stubs come before `types` because an ancestor class must be
  // declared above the class that names it. `types` has to end its last line itself, as
  // `implementation` follows directly.
  return "unit Unit1;\n{$mode delphi}\ninterface\n" + before_types + "type\n" + kStubs + types +
         "implementation\nend.\n";
}

// A unit Unit1 whose head (before `interface`) is `head`, and whose type
// section holds the stubs of every mode, then `types`.
std::string HeadUnit(const std::string& head, const std::string& types) {
  // `head` stands above `interface`, where Free Pascal still takes a mode directive. An empty
  // `head` leaves the unit without a mode: the compiler then goes by -M, and the sort has to find
  // from something else how comments nest. `TPair<A, B>` is left out because the other modes do
  // not take a generic declared that way.
  return "unit Unit1;\n" + head + "interface\ntype\n" + kBaseStubs + types +
         "implementation\nend.\n";
}

// A form's fields whose first `{` comment holds a `{` of its own and seems
// to close behind `//`: where comments nest, the comment holds Zed.
const std::string kNestedComment =
    "  TForm1 = class(TForm)\n    Mid: Integer;\n    { a { b }\n    Zed: Integer; // }\n"
    "    Alpha: Integer;\n  end;\n";

// Free Pascal's fpc mode, with classes.
const std::string kFpcMode = "{$mode fpc}{$modeswitch class}\n";

// The three ways a sort ends here: `SortFormUnit` returns true, returns false, or throws
// `BlockRefused`. The last two both leave the bytes alone but differ in meaning. Unchanged is a
// unit with nothing to move, such as a block with the single field Edit1. Refused is one that a
// move would break: with `Button1: TButton` last and lacking its semicolon, putting it above Edit1
// would no longer compile.
enum class Outcome { kSorted, kUnchanged, kRefused };

// An aggregate filled by position. A case that needs one of the later members must spell out those
// before it, hence the `nullptr, Grouping::kWholeBlock` in cases that only want another mode. A
// new member belongs at the end, with a default, or the existing cases would shift.
struct CompileCase {
  const char* name;
  std::string unit;
  Outcome outcome;
  // Null means that no form file is written and `options.form_file` keeps its default. The text
  // names the form's class: in HeaderOverTwoLinesWithTheFormFile it is TFrameX, which derives from
  // TBase and not directly from TForm.
  const char* form_file = nullptr;  // the form file's text, sorted with it when set
  // The same fields can end differently under the two groupings. Label1, then Edit1 with its
  // `{$IFNDEF WINDOWS}`, then Button2 and Button1 are refused as a whole block, since the buttons
  // would have to pass the directive. In groups the comment above Edit1 keeps Label1 apart and
  // Edit1 in place, so Button2 and Button1 can still trade places.
  Grouping grouping = Grouping::kWholeBlock;
  // This goes to the compiler alone; the sort is not told it. In a case without a mode directive
  // it therefore has to match what the sort should conclude by itself: objfpc, where comments
  // nest, beside Unit1.lfm, and delphi, where they do not, beside Unit1.dfm. Otherwise the two
  // would read different comments in one text.
  const char* mode = "delphi";  // fpc's -M, where the unit names none
  // The extension matters when the head names no mode: .lfm speaks for nested comments, .dfm for
  // flat ones. It has no effect while `form_file` is null.
  const char* form_file_name = "Unit1.lfm";
  // The case that sets this has a form header ending in a bare CR, Edit1 ending in LF, then an
  // empty line that is just LF. Were Button1 to move up with that empty line, the header's CR and
  // the LF would meet and make one line end of two, so a refusal is expected.
  bool keep_line_ends = false;
};

class Compile : public ::testing::TestWithParam<CompileCase> {
 protected:
  // True when fpc compiles `unit` (fails the test with its output if not).
  ::testing::AssertionResult Compiles(const std::string& unit) {
    // `-FU` sends the compiled unit to the scratch directory, and `-vew` has the compiler print
    // errors and warnings, which the failure message below relies on. `-M` sets just the starting
    // mode: a `{$mode}` in the unit replaces it.
    const ProgramResult r = testing::RunProgram(
        QUORVEL_FPC_PATH,
        {std::string("-M") + GetParam().mode, "-vew", "-FU" + dir_.path().string(), unit});
    if (r.exit_status == 0) return ::testing::AssertionSuccess();
    // Unlike a bare bool, this result carries a message: the source as it stands at that moment,
    // which after a sort is the sorted text, then both of the compiler's streams.
    return ::testing::AssertionFailure() << ReadBytes(unit) << r.out << r.err;
  }
  // gtest builds a new fixture for each case, so a case has its own `ScratchDir` although the
  // units share the name Unit1.pas. That name has to match `unit Unit1` in the source.
  testing::ScratchDir dir_;
};

TEST_P(Compile, StillCompilesOrIsRefusedUntouched) {
  // The compiler is optional: without a path to it the case is skipped, not failed. This comes
  // first because the rest of the test judges by compiling.
  if (std::string(QUORVEL_FPC_PATH).empty()) GTEST_SKIP() << "fpc is not installed";
  const CompileCase& c = GetParam();
  const std::string unit = dir_.File("Unit1.pas");
  WriteBytes(unit, c.unit);
  SortOptions options;
  options.grouping = c.grouping;
  options.keep_line_ends = c.keep_line_ends;
  // The form file goes beside the unit and has to be there before the sort runs. The units carry
  // no `{$R}` directive for it, so the compiler does not read it and its text can be a bare two
  // lines.
  if (c.form_file != nullptr) {
    WriteBytes(dir_.File(c.form_file_name), c.form_file);
    options.form_file = true;
  }
  // A unit that does not compile as written would prove nothing about the sort. Asserting ends the
  // test here, so a failure of the second compile can be put down to what the sort did.
  ASSERT_TRUE(Compiles(unit)) << "before sorting";
  Outcome outcome;
  // `outcome` starts without a value; either the return or the catch sets it. `BlockRefused` alone
  // counts as a refusal: another exception, such as a failed write, leaves the test body and is
  // reported as a failure, so it cannot pass for an expected refusal.
  try {
    outcome = SortFormUnit(unit, options) ? Outcome::kSorted : Outcome::kUnchanged;
  } catch (const BlockRefused&) {
    outcome = Outcome::kRefused;
  }
  EXPECT_EQ(outcome, c.outcome);
  // The check goes by the outcome the sort gave, not the expected one, so a wrong outcome is
  // reported along with whether the file agrees with it. After a sort the test asks only that the
  // bytes differ. Where a field lands is not compared here; that the order still compiles is.
  if (outcome == Outcome::kSorted) {
    EXPECT_NE(ReadBytes(unit), c.unit) << "nothing moved";
  } else {
    // This holds for a refusal and for nothing to move alike: not even a line end may differ.
    EXPECT_EQ(ReadBytes(unit), c.unit);
  }
  // This is what catches a move that breaks the unit. In EnumerationUsedBelow, putting Alpha above
  // Zed would make `array[zOne..zTwo]` use names that are not declared yet, and this compile would
  // fail.
  EXPECT_TRUE(Compiles(unit)) << "after sorting";
}

// Many cases differ from a neighbour in one point. InlineRecords sorts with `end;` behind other
// text on its line; with `end;` on a line of its own the block is refused. In `kNestedComment`,
// nested, the comment runs to the `}` behind `//`, leaving the fields Mid and Alpha; flat, it
// closes after `b` and Zed is a third. With no mode and no form file, both readings reach `end.`
// and nothing picks one, so the unit is refused. A licence that stays open when nested rules that
// reading out, and the flat one is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compile,
    ::testing::Values(
        CompileCase{"Typical",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    Button1: TButton;\n"
                         "  private\n  end;\n"),
                    Outcome::kSorted},
        // Lazarus' ide/editoroptions.pp: one-line form classes, then an enum.
        CompileCase{"OneLineClassesThenAnEnum",
                    Unit("  TA = class(TForm) end;\n  TB = class(TForm)   end;\n"
                         "  TC = class(TForm);\n  TKind =\n    (kOne,\n     kTwo);\n"
                         "const\n  Kinds = [kOne];\n"),
                    Outcome::kUnchanged},
        CompileCase{"DeclarationOverTwoLines",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n"
                         "    ChartAxisTransformations1:\n      TChartAxisTransformations;\n"
                         "    Button1: TButton;\n  private\n  end;\n"),
                    Outcome::kSorted},
        CompileCase{"CommentsOverLines",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    { the buttons,\n"
                         "      both of them }\n    Button1: TButton; (* the first\n"
                         "      } *)\n    Button2: TButton;\n  private\n  end;\n"),
                    Outcome::kSorted},
        CompileCase{"CommentClosingBeforePrivate",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    { about\n"
                         "      the form }\n  private\n    Button1: TButton;\n  end;\n"),
                    Outcome::kSorted},
        CompileCase{"LastFieldWithoutSemicolon",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    Button1: TButton\n"
                         "  end;\n"),
                    Outcome::kRefused},
        // Lazarus' examples/translation/main.pas: the marker in a comment.
        CompileCase{"MarkerInACommentAndAString",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    Button1: TButton;\n"
                         "  end;\n",
                         "{ TMain = class(TForm)\n  Zeta: TEdit;\n  Alpha: TEdit; }\n"
                         "const\n  S = 'X = class(TForm) // {';\n"),
                    Outcome::kSorted},
        CompileCase{"HeaderOverTwoLinesWithTheFormFile",
                    Unit("  TFrameX = class(TBase {$IFDEF X},\n    IOther {$ENDIF})\n"
                         "    Edit1: TEdit;\n    Button1: TButton;\n  private\n  end;\n"),
                    Outcome::kSorted, "object FrameX: TFrameX\nend\n"},
        CompileCase{"InlineRecords",
                    Unit("  TForm1 = class(TForm)\n    Pt: record X, Y: Integer; end;\n"
                         "    Edit1: TEdit;\n    Box: record\n      L, R: Integer;\n"
                         "      case Byte of 0: (W: Word); end;\n    Button1: TButton;\n"
                         "  private\n  end;\n"),
                    Outcome::kSorted},
        CompileCase{"RecordEndEndsTheBlock",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    Box: record\n"
                         "      L, R: Integer;\n    end;\n    Button1: TButton;\n  end;\n"),
                    Outcome::kRefused},
        CompileCase{
            "BracketsAndGenericsOverLines",
            Unit("  TForm1 = class(TForm)\n    Sizes: array[0..1,\n      0..1] of Integer;\n"
                 "    Map: TPair<string,\n      Integer>;\n    Edit1: TEdit;\n"
                 "  private\n  end;\n"),
            Outcome::kSorted},
        CompileCase{"SeveralNamesAndFieldsOnALine",
                    Unit("  TForm1 = class(TForm)\n    Edit1, Edit2: TEdit; Label1: TLabel;\n"
                         "    &Type: TButton;\n    Button1: TButton; // it's {\n  private\n"
                         "  end;\n"),
                    Outcome::kSorted},
        CompileCase{"HeaderEndsInAComment",
                    Unit("  TForm1 = class(TForm) { the\n    main form }\n    Edit1: TEdit;\n"
                         "    Button1: TButton;\n  end;\n"),
                    Outcome::kRefused},
        CompileCase{"ConstantInTheBlockIsNoField",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    Button1: TButton;\n"
                         "  const\n    Count = 2;\n  end;\n"),
                    Outcome::kSorted},
        CompileCase{"NestedTypeIsNoField",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n  type TInner =\n"
                         "    Integer;\n  var\n    Button1: TButton;\n  end;\n"),
                    Outcome::kUnchanged},
        CompileCase{"DirectiveEndsTheBlock",
                    Unit("  TForm1 = class(TForm)\n    Edit1: TEdit;\n    Button1: TButton;\n"
                         "    {$IFDEF X}\n    Label1: TLabel;\n    {$ENDIF}\n  end;\n"),
                    Outcome::kSorted},
        CompileCase{"DirectiveAfterAField",
                    Unit("  TForm1 = class(TForm)\n    Label1: TLabel; {$IFDEF X}\n"
                         "    Edit1: TEdit; {$ENDIF}\n    Button1: TButton;\n  end;\n"),
                    Outcome::kRefused},
        // SynUniDesigner.pas: each menu under its banner.
        CompileCase{"SectionBannersInGroups",
                    Unit("  TForm1 = class(TForm)\n    //=== popEdit ===\n    popEdit: TButton;\n"
                         "    miUndo: TEdit;\n    miCut: TEdit;\n\n    {%region Labels}\n"
                         "    Label2: TLabel;\n      Label1: TLabel;\n    {%endregion}\n"
                         "  private\n  end;\n"),
                    Outcome::kSorted, nullptr, Grouping::kKeepGroups},
        // A directive's item held under its comment, nothing moved past it.
        CompileCase{"DirectiveHeldUnderAComment",
                    Unit("  TForm1 = class(TForm)\n    Label1: TLabel;\n    // not on Windows\n"
                         "    Edit1: TEdit; {$IFNDEF WINDOWS} Edit2: TEdit; {$ENDIF}\n"
                         "    Button2: TButton;\n    Button1: TButton;\n  end;\n"),
                    Outcome::kSorted, nullptr, Grouping::kKeepGroups},
        CompileCase{"DirectiveUnderACommentInTheWholeBlock",
                    Unit("  TForm1 = class(TForm)\n    Label1: TLabel;\n    // not on Windows\n"
                         "    Edit1: TEdit; {$IFNDEF WINDOWS} Edit2: TEdit; {$ENDIF}\n"
                         "    Button2: TButton;\n    Button1: TButton;\n  end;\n"),
                    Outcome::kRefused},
        // Comments nest in Free Pascal's objfpc and fpc modes, and by the
        // switch; Zed's item holds the comment there, and moves with it.
        CompileCase{"NestedCommentInObjfpcMode", HeadUnit("{$mode objfpc}{$H+}\n", kNestedComment),
                    Outcome::kSorted},
        CompileCase{"NestedCommentInFpcMode", HeadUnit(kFpcMode, kNestedComment), Outcome::kSorted,
                    nullptr, Grouping::kWholeBlock, "fpc"},
        CompileCase{"FlatCommentInDelphiMode", HeadUnit("{$mode delphi}\n", kNestedComment),
                    Outcome::kSorted},
        CompileCase{"FlatCommentInTpModeWithClasses",
                    HeadUnit("{$mode tp}{$modeswitch class}\n", kNestedComment), Outcome::kSorted},
        CompileCase{"FlatCommentInDelphiUnicodeMode",
                    HeadUnit("{$mode delphiunicode}\n", kNestedComment), Outcome::kSorted},
        CompileCase{"FlatCommentInMacPasModeWithClasses",
                    HeadUnit("{$mode macpas}{$modeswitch class}\n", kNestedComment),
                    Outcome::kSorted},
        CompileCase{"NestedCommentsSwitchedOn",
                    HeadUnit("{$mode delphi}\n{$modeswitch nestedcomments}\n", kNestedComment),
                    Outcome::kSorted},
        CompileCase{"NestedCommentsSwitchedOff",
                    HeadUnit("{$mode objfpc}{$modeswitch nestedcomments-}\n", kNestedComment),
                    Outcome::kSorted},
        CompileCase{"ModeForFreePascalOnly",
                    HeadUnit("{$IFDEF FPC}{$MODE OBJFPC}{$ENDIF}\n", kNestedComment),
                    Outcome::kSorted},
        CompileCase{"NoModeALazarusForm", HeadUnit("", kNestedComment), Outcome::kSorted,
                    "object Form1: TForm1\nend\n", Grouping::kWholeBlock, "objfpc"},
        CompileCase{"NoModeADelphiForm", HeadUnit("", kNestedComment), Outcome::kSorted,
                    "object Form1: TForm1\nend\n", Grouping::kWholeBlock, "delphi", "Unit1.dfm"},
        CompileCase{"NoModeNothingTells", HeadUnit("", kNestedComment), Outcome::kRefused, nullptr,
                    Grouping::kWholeBlock, "objfpc"},
        // Double Commander's SynUniDesigner.pas: where comments nested, the
        // licence's would hold the unit's end.
        CompileCase{"NoModeOnlyOneReadingReachesTheEnd",
                    "{ licence\n{\n  @author\n}\n" + HeadUnit("", kNestedComment), Outcome::kSorted,
                    nullptr, Grouping::kWholeBlock, "delphi"},
        CompileCase{"NoModeBothReadingsAgree",
                    HeadUnit("",
                             "  TForm1 = class(TForm)\n    Mid: Integer; { a }\n"
                             "    Alpha: Integer;\n  end;\n"),
                    Outcome::kSorted, nullptr, Grouping::kWholeBlock, "objfpc"},
        CompileCase{"OuterAndInnerCommentOnALine",
                    HeadUnit("{$mode objfpc}\n",
                             "  TForm1 = class(TForm)\n    Mid: Integer;\n"
                             "    { outer { inner } }\n    Alpha: Integer;\n"
                             "  end;\n"),
                    Outcome::kSorted},
        CompileCase{"NestedCommentInObjfpcModeInGroups",
                    HeadUnit("{$mode objfpc}\n", kNestedComment), Outcome::kSorted, nullptr,
                    Grouping::kKeepGroups},
        // An anonymous enumeration's names, used by a later field.
        CompileCase{"EnumerationUsedBelow",
                    Unit("  TForm1 = class(TForm)\n    Zed: (zOne, zTwo);\n"
                         "    Alpha: array[zOne..zTwo] of Integer;\n  end;\n"),
                    Outcome::kRefused},
        CompileCase{"EnumerationUsedBelowInGroups",
                    Unit("  TForm1 = class(TForm)\n    // sizes\n    Mid: Integer;\n"
                         "    Zed: (zOne, zTwo);\n    Alpha: array[zOne..zTwo] of Integer;\n"
                         "  end;\n"),
                    Outcome::kRefused, nullptr, Grouping::kKeepGroups},
        CompileCase{"EnumerationInARecordUsedBelow",
                    HeadUnit("{$mode objfpc}\n",
                             "  TForm1 = class(TForm)\n    Zed: record K: (kOne, kTwo); end;\n"
                             "    Alpha: set of kOne..kTwo;\n  end;\n"),
                    Outcome::kRefused},
        CompileCase{"EnumerationThatStaysAbove",
                    Unit("  TForm1 = class(TForm)\n    Alpha: (aOne, aTwo);\n"
                         "    Zed: array[aOne..aTwo] of Integer;\n    Mid: Integer;\n  end;\n"),
                    Outcome::kSorted},
        // Procedural and method types with their own colons and defaults.
        CompileCase{"ProceduralFieldTypes",
                    Unit("  TForm1 = class(TForm)\n    FGet: function(A: Integer): Integer;\n"
                         "    FCb: function: Boolean of object;\n"
                         "    F: function(const S: string = 'x'): Integer of object;\n  end;\n"),
                    Outcome::kSorted},
        CompileCase{"ProcedureFieldEndsTheBlock",
                    HeadUnit("{$mode objfpc}\n",
                             "  TForm1 = class(TForm)\n    FGet: function(A: Integer): Integer;\n"
                             "    FCb: function: Boolean of object;\n"
                             "    FProc: procedure of object;\n    Alpha: Integer;\n  end;\n"),
                    Outcome::kSorted},
        // A bare CR before an empty line ending in LF would make one CR LF.
        CompileCase{"LineEndsThatWouldJoin",
                    "unit Unit1;\n{$mode delphi}\ninterface\ntype\n" + kBaseStubs +
                        "  TForm1 = class(TForm)\r    Edit1: TEdit;\n\n    Button1: TButton;\n"
                        "  end;\nimplementation\nend.\n",
                    Outcome::kRefused, nullptr, Grouping::kWholeBlock, "delphi", "Unit1.lfm",
                    true}),
    testing::CaseName());

// Delphi 12's multi-line strings, which fpc 3.2.2 predates: a string that
// holds a form class, a brace and an end marker keeps its lines, byte for
// byte, and the form after it sorts.
TEST(MultiLineStrings, KeepTheirLinesAndTheFormAfterThemSorts) {
  testing::ScratchDir dir;
  // Read as code, this string would pass for a form: its header for a class, Zed and Alpha for
  // fields to swap, `procedure` for the end of the block. Its `{` would open a comment that
  // nothing below closes, which would hide the real form.
  const std::string text =
      "const\n  S = '''\n  TForm1 = class(TForm)\n    Zed: TEdit; {\n    Alpha: TEdit;\n"
      "  procedure\n    ''';\n";
  const std::string unit = dir.File("Unit1.pas");
  // The real form has the string's class name and the same two fields in the same order, so only
  // where they stand tells the two apart.
  WriteBytes(unit, "unit Unit1;\ninterface\n" + text +
                       "type\n  TForm1 = class(TForm)\n    Zed: TEdit;\n    Alpha: TEdit;\n"
                       "  private\n  end;\nimplementation\nend.\n");
  SortOptions options;
  // The input ends its lines in LF and so does the expected text; this asks for those ends to be
  // kept, as the comparison below is of bytes.
  options.keep_line_ends = true;
  ASSERT_TRUE(SortFormUnit(unit, options));
  // The expected unit is built from the same `text`, so a change of any byte within the string
  // would show. Outside it only the lines of Alpha and Zed trade places, and `private` stays below
  // them.
  EXPECT_EQ(ReadBytes(unit), "unit Unit1;\ninterface\n" + text +
                                 "type\n  TForm1 = class(TForm)\n    Alpha: TEdit;\n"
                                 "    Zed: TEdit;\n  private\n  end;\nimplementation\nend.\n");
}

}  // namespace
}  // namespace quorvel
