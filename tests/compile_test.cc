// The compiler as the judge: tricky form units, each compiled with Free
// Pascal before and after sorting, must still compile, or be refused with
// their bytes untouched.
#include <gtest/gtest.h>

#include <string>

#include "sort/error.h"
#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace quorvel {
namespace {

using testing::ProgramResult;
using testing::ReadBytes;
using testing::WriteBytes;

// The classes the units' fields and forms are of, as stubs.
const std::string kStubs =
    "  TComponent = class end;\n"
    "  TForm = class(TComponent) end;\n"
    "  TBase = class(TForm) end;\n"
    "  TButton = class end; TEdit = class end; TLabel = class end;\n"
    "  TChart = class end; TChartAxisTransformations = class end;\n"
    "  IOther = interface end;\n"
    "  TPair<A, B> = class end;\n";

// A unit Unit1 whose type section holds the stubs, then `types`.
std::string Unit(const std::string& types, const std::string& before_types = "") {
  return "unit Unit1;\n{$mode delphi}\ninterface\n" + before_types + "type\n" + kStubs + types +
         "implementation\nend.\n";
}

enum class Outcome { kSorted, kUnchanged, kRefused };

struct CompileCase {
  const char* name;
  std::string unit;
  Outcome outcome;
  const char* form_file = nullptr;  // Unit1.lfm's text, sorted with it when set
  Grouping grouping = Grouping::kWholeBlock;
};

class Compile : public ::testing::TestWithParam<CompileCase> {
 protected:
  // True when fpc compiles `unit` (fails the test with its output if not).
  ::testing::AssertionResult Compiles(const std::string& unit) {
    const ProgramResult r = testing::RunProgram(
        QUORVEL_FPC_PATH, {"-Mdelphi", "-vew", "-FU" + dir_.path().string(), unit});
    if (r.exit_status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ReadBytes(unit) << r.out << r.err;
  }
  testing::ScratchDir dir_;
};

TEST_P(Compile, StillCompilesOrIsRefusedUntouched) {
  if (std::string(QUORVEL_FPC_PATH).empty()) GTEST_SKIP() << "fpc is not installed";
  const CompileCase& c = GetParam();
  const std::string unit = dir_.File("Unit1.pas");
  WriteBytes(unit, c.unit);
  SortOptions options;
  options.grouping = c.grouping;
  if (c.form_file != nullptr) {
    WriteBytes(dir_.File("Unit1.lfm"), c.form_file);
    options.form_file = true;
  }
  ASSERT_TRUE(Compiles(unit)) << "before sorting";
  Outcome outcome;
  try {
    outcome = SortFormUnit(unit, options) ? Outcome::kSorted : Outcome::kUnchanged;
  } catch (const BlockRefused&) {
    outcome = Outcome::kRefused;
  }
  EXPECT_EQ(outcome, c.outcome);
  if (outcome == Outcome::kSorted) {
    EXPECT_NE(ReadBytes(unit), c.unit) << "nothing moved";
  } else {
    EXPECT_EQ(ReadBytes(unit), c.unit);
  }
  EXPECT_TRUE(Compiles(unit)) << "after sorting";
}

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
                    Outcome::kRefused}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
