// Finding the declaration block by its marker lines.
#include "pascal/declaration_block.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

struct ScanCase {
  const char* name;
  std::vector<std::string> lines;
  std::optional<std::pair<size_t, size_t>> block;  // first, last
};

// Reduces the search result to its two bounds, so that these cases test only where a block lies
// and not what was read inside it.
std::optional<std::pair<size_t, size_t>> FindBlock(const std::vector<std::string>& lines) {
  // The views borrow the characters of the strings in lines, so they are good only while the
  // caller's vector lives and stays unchanged. Here both last until the call returns.
  std::vector<std::string_view> views(lines.begin(), lines.end());
  std::optional<DeclarationBlock> block = FindDeclarationBlock(views);
  if (!block) return std::nullopt;
  return std::make_pair(block->first, block->last);
}

class Scan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scan, FindsTheBlock) { EXPECT_EQ(FindBlock(GetParam().lines), GetParam().block); }

// The class line with "class(TForm)" starting at byte `column` (counting from 1).
std::string ClassLineAt(size_t column) {
  std::string line = "  TForm1 = ";
  // The blanks go in behind the two-blank indent, leaving the name and the equals sign intact. The
  // text is 11 bytes long, so column 69 inserts 57 blanks and the marker starts right after byte
  // 68. A column below 12 would make the unsigned subtraction wrap to a huge count.
  line.insert(2, column - 1 - line.size(), ' ');
  return line + "class(TForm)";
}

// Expected when no class line is found, when nothing ends the block, or when fewer than two lines
// lie between the two.
const std::optional<std::pair<size_t, size_t>> kNone;

INSTANTIATE_TEST_SUITE_P(
    Cases, Scan,
    ::testing::Values(
        ScanCase{"Typical",
                 {"type", "  TForm1 = class(TForm)", "    Edit1: TEdit;", "    Button1: TButton;",
                  "    Label1: TLabel;", "    Bevel1: TBevel;",
                  "    procedure Button1Click(Sender: TObject);", "  private", "  end;"},
                 std::make_pair(2, 5)},
        ScanCase{"EndsAtPrivateWithoutHandlers",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    A: TButton;", "  private",
                  "  end;"},
                 std::make_pair(1, 2)},
        ScanCase{
            "OneComponent", {"  TForm1 = class(TForm)", "    B: TButton;", "  private"}, kNone},
        ScanCase{"NoComponents", {"  TForm1 = class(TForm)", "  private"}, kNone},
        ScanCase{
            "NoClassLine", {"  TForm1 = class(TForm1)", "A: TA;", "B: TB;", "  private"}, kNone},
        ScanCase{"ClassLineInOtherCase",
                 {"  TForm1 = Class(TForm)", "A: TA;", "B: TB;", "  private"},
                 kNone},
        ScanCase{"ClassLineWithBlank",
                 {"  TForm1 = class (TForm)", "A: TA;", "B: TB;", "  private"},
                 kNone},
        ScanCase{"EndBeforeStart",
                 {"unit Unit1;", "{ procedure list }", "  TForm1 = class(TForm)", "A: TA;",
                  "B: TB;", "  private"},
                 kNone},
        ScanCase{"ComponentNamedAfterMarker",
                 {"  TForm1 = class(TForm)", "A: TA;", "B: TB;", "    privateLabel: TLabel;",
                  "C: TC;", "  private"},
                 std::make_pair(1, 2)},
        ScanCase{"MarkerAt69thByte",
                 {ClassLineAt(69), "A: TA;", "B: TB;", "  private"},
                 std::make_pair(1, 2)},
        ScanCase{
            "MarkerAt70thByteIsCut", {ClassLineAt(70), "A: TA;", "B: TB;", "  private"}, kNone},
        ScanCase{
            "EndMarkerBeyond80thByteIsUnseen",
            {"  TForm1 = class(TForm)", "A: TA;", "B: TB;",
             "    Note: TLabel; {" + std::string(80, ' ') + "private }", "C: TC;", "  private"},
            std::make_pair(1, 4)},
        ScanCase{"MethodIndentedPast80thByteEndsTheBlock",
                 {"  TForm1 = class(TForm)", "A: TA;", "B: TB;",
                  std::string(81, ' ') + "procedure X;", "C: TC;", "  private"},
                 std::make_pair(1, 2)},
        ScanCase{"SectionIndentedPast80thByteEndsTheBlock",
                 {"  TForm1 = class(TForm)", "A: TA;", "B: TB;", std::string(81, '\t') + "private",
                  "C: TC;", "    procedure X;"},
                 std::make_pair(1, 2)},
        ScanCase{"EndMarkerOnLineZeroLeavesTheEndUnset",
                 {"procedure", "  TForm1 = class(TForm)", "A: TA;", "B: TB;", "  private"},
                 std::make_pair(2, 3)},
        ScanCase{"BlankAndCommentLinesBelong",
                 {"  TForm1 = class(TForm)", "", "    { buttons }", "    A: TButton;",
                  "    procedure X;"},
                 std::make_pair(1, 3)},
        ScanCase{"ClassWithOnlyAPublicSection",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    A: TButton;", "  public",
                  "  end;", "implementation", "end."},
                 std::make_pair(1, 2)},
        ScanCase{"ClassEndWithoutSections",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    A: TButton;", "  end;", "var",
                  "  Form1: TForm1;"},
                 std::make_pair(1, 2)},
        ScanCase{
            "SectionWordBeforeClassLineDoesNotCount",
            {"type", "  TForm1 = class(TForm)", "    B: TButton;", "    A: TButton;", "  private"},
            std::make_pair(2, 3)},
        ScanCase{"SectionEndsBeforeEarlierMarker",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "    A: TButton;", "  published",
                  "    C: TButton;", "    procedure X;"},
                 std::make_pair(1, 2)},
        ScanCase{"SectionEndingTheBlockTooEarly",
                 {"  TForm1 = class(TForm)", "    B: TButton;", "  end;", "  private"},
                 kNone}),
    testing::CaseName());

// A block too long to write out, described by counts from which the test builds the lines.
struct LongBlockCase {
  const char* name;
  size_t fields;             // field lines after the class line
  // Must be in ascending order: the test inserts from the back and takes the first entry as the
  // expected end. An empty list means that nothing ends the block, and then no block is expected.
  std::vector<size_t> ends;  // fields after which a line ends the block
  const char* end;           // that line
};

class LongBlock : public ::testing::TestWithParam<LongBlockCase> {};

// A long block is searched in pieces, several at once: it still ends at the
// first line that ends it, wherever the pieces' bounds fall.
TEST_P(LongBlock, EndsAtItsFirstEnd) {
  const LongBlockCase& c = GetParam();
  std::vector<std::string> lines = {"  TForm1 = class(TForm)"};
  for (size_t k = 0; k < c.fields; ++k) lines.push_back("    B" + std::to_string(k) + ": TButton;");
  // Going from the last position to the first keeps the smaller positions valid, since an
  // insertion shifts only the lines behind it. With 30001 and 70002, the later line goes in first
  // and the earlier one still lands right after 30001 fields.
  for (auto at = c.ends.rbegin(); at != c.ends.rend(); ++at) {
    // The added 1 steps over the class line, so the new line stands after exactly that many
    // fields.
    lines.insert(lines.begin() + 1 + static_cast<std::ptrdiff_t>(*at), c.end);
  }
  const auto expected =
      c.ends.empty() ? kNone : std::make_optional(std::make_pair(size_t{1}, c.ends[0]));
  EXPECT_EQ(FindBlock(lines), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongBlock,
    ::testing::Values(LongBlockCase{"EndAtTheFirstPieceBound", 4095, {4095}, "  private"},
                      LongBlockCase{"EndJustAfterIt", 4097, {4097}, "  end;"},
                      LongBlockCase{"EndInALaterRound", 300000, {300000}, "    procedure X;"},
                      LongBlockCase{"TwoEndsInOneRound", 120000, {30001, 70002}, "  {$IFDEF X}"},
                      LongBlockCase{"NoEnd", 200000, {}, ""}),
    testing::CaseName());

// A single line and whether it ends the run of fields, judged without the lines around it.
struct SectionCase {
  const char* line;
  bool starts_section;
};

class SectionStart : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SectionStart, RecognisesWhatEndsTheFields) {
  // The line is printed on failure because the test's name holds only its index.
  EXPECT_EQ(StartsClassSection(GetParam().line), GetParam().starts_section) << GetParam().line;
}

// A word counts in either case and after blanks or tabs, but only as a whole word. Digits,
// underscores and bytes beyond ASCII continue a word, so "Public1", "end_" and "Endé" are field
// names. A compiler directive and an attribute in square brackets end the fields too, while a
// plain comment and an empty line do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionStart,
    ::testing::Values(
        SectionCase{"  end;", true}, SectionCase{"end", true}, SectionCase{"  END;", true},
        SectionCase{"\tpublic", true}, SectionCase{"  protected", true},
        SectionCase{"  published", true}, SectionCase{"  strict private", true},
        SectionCase{"    function Foo: Integer;", true},
        SectionCase{"    constructor Create;", true},
        SectionCase{"    destructor Destroy; override;", true},
        SectionCase{"    property Caption: string;", true},
        SectionCase{"    class procedure Foo;", true}, SectionCase{"    operator Add;", true},
        SectionCase{"    procedure Button1Click(Sender: TObject);", true},
        SectionCase{"  Private", true}, SectionCase{"    PROCEDURE X;", true},
        SectionCase{"    procedures: TList;", false}, SectionCase{"  type", true},
        SectionCase{"  var", true}, SectionCase{"  const", true},
        SectionCase{"  {$IFDEF DEBUG}", true}, SectionCase{"  [Weak]", true},
        SectionCase{"    Ending: TLabel;", false}, SectionCase{"    end_: TLabel;", false},
        SectionCase{"    Public1: TLabel;", false}, SectionCase{"    { comment }", false},
        SectionCase{"", false}, SectionCase{"    Button1: TButton;", false},
        SectionCase{"    varName: TEdit;", false}, SectionCase{"    Endé: TButton;", false},
        SectionCase{"    Classé: TLabel;", false}, SectionCase{"    Typeé: TLabel;", false}),
    [](const auto& c) { return "Line" + std::to_string(c.index); });

// One line put to two questions, which are independent: a class with another name can still have
// the right ancestor, and the named class can have a different one.
struct ClassLineCase {
  const char* line;
  bool declares_main_form;  // DeclaresClass(line, "TMainForm")
  bool derives_from_base;   // DeclaresClassDerivedFrom(line, {"TBaseForm", "Forms.TForm"})
};

class ClassLine : public ::testing::TestWithParam<ClassLineCase> {};

TEST_P(ClassLine, RecognisesTheDeclaration) {
  const ClassLineCase& c = GetParam();
  EXPECT_EQ(DeclaresClass(c.line, "TMainForm"), c.declares_main_form) << c.line;
  // The list holds a plain name and a qualified one. A qualified entry has to match as written, so
  // "class(Forms.TForm)" is accepted while "class(TForm)" is not.
  EXPECT_EQ(DeclaresClassDerivedFrom(c.line, {"TBaseForm", "Forms.TForm"}), c.derives_from_base)
      << c.line;
}

// Names compare without regard to case and as whole words, and blanks or comments between the
// parts are passed over. The declaration has to open the line, save for a leading "type", so one
// that follows a field on the same line is refused. "class(" with nothing behind it already
// declares the class but has no ancestor to match. Forward declarations, "class of" types and
// generic names answer false to both questions.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassLine,
    ::testing::Values(
        ClassLineCase{"  TMainForm = class(TBaseForm)", true, true},
        ClassLineCase{"TMainForm=class(TBaseForm)", true, true},
        ClassLineCase{"\ttmainform  =\tCLASS ( tbaseform )", true, true},
        ClassLineCase{"  TMainForm = class(TBaseForm, IMainView)", true, true},
        ClassLineCase{"  TMainForm = class(Forms.TForm)", true, true},
        ClassLineCase{"type TMainForm = class(TBaseForm)", true, true},
        ClassLineCase{"  TMainForm = class sealed(TBaseForm)", true, true},
        ClassLineCase{"  TMainForm = class {sealed}(TBaseForm) (* main *)", true, true},
        ClassLineCase{"  TMainForm = class(TForm)", true, false},
        ClassLineCase{"  TMainForm = class(TBaseForm2)", true, false},
        ClassLineCase{"  TMainForm = class(TBaseFormX, IMainView)", true, false},
        ClassLineCase{"  TOtherForm = class(TBaseForm)", false, true},
        ClassLineCase{"  TMainForm2 = class(TBaseForm)", false, true},
        ClassLineCase{"  TMainForm = class;", false, false},
        ClassLineCase{"  TMainFormClass = class of TMainForm;", false, false},
        ClassLineCase{"  TMainForm = classes(TBaseForm)", false, false},
        ClassLineCase{"  TMainForm: class(TBaseForm)", false, false},
        ClassLineCase{"  // TMainForm = class(TBaseForm)", false, false},
        ClassLineCase{"  { TMainForm = class(TBaseForm) }", false, false},
        ClassLineCase{"  FMainForm: TMainForm; TMainForm = class(TBaseForm)", false, false},
        ClassLineCase{"  TMainForm = class(", true, false}, ClassLineCase{"", false, false},
        ClassLineCase{"  TMainFormé = class(TBaseForm)", false, true},
        ClassLineCase{"  TMainForm = classé(TBaseForm)", false, false},
        ClassLineCase{"  TMainForm<T> = class(TBaseForm)", false, false}),
    [](const auto& c) { return "Line" + std::to_string(c.index); });

// DeclaresClass(line), the class context of a diff's hunks.
struct AnyClassCase {
  const char* line;
  bool declares;
};

class AnyClassLine : public ::testing::TestWithParam<AnyClassCase> {};

// This form of DeclaresClass takes no name, so it accepts what the named form refuses, such as a
// class with type parameters.
TEST_P(AnyClassLine, RecognisesAnyClass) {
  EXPECT_EQ(DeclaresClass(GetParam().line), GetParam().declares) << GetParam().line;
}

// A bare "class" at the end of the line counts, since its body may follow on later lines, but
// "class;" is a forward declaration and does not. Text beyond ASCII is fine in the class name,
// whereas "classé" is a different word from "class".
INSTANTIATE_TEST_SUITE_P(Cases, AnyClassLine,
                         ::testing::Values(AnyClassCase{"  TPair<A, B> = class(TBase)", true},
                                           AnyClassCase{"  TFoo = class", true},
                                           AnyClassCase{"type TFoo = class helper for TBar", true},
                                           AnyClassCase{"  Classé = class(TForm) // é", true},
                                           AnyClassCase{"  TFoo = class;", false},
                                           AnyClassCase{"  TFoo = class of TBar;", false},
                                           AnyClassCase{"  TFoo = classé;", false},
                                           AnyClassCase{"  { TFoo = class }", false},
                                           AnyClassCase{"  TFoo = interface", false}),
                         [](const auto& c) { return "Line" + std::to_string(c.index); });

}  // namespace
}  // namespace quorvel
