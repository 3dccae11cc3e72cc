// Which class's block a run sorts: the form file's class, a class derived from
// a named ancestor, or the "class(TForm)" line.
#include "sort/block_locator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "helpers/mem_env.h"
#include "pascal/form_file.h"
#include "sort/sort_form_unit.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

// A MemEnv in which reading one file fails.
class UnreadableFileEnv final : public Env {
 public:
  // Keeps the pointer without owning it, so base has to outlive this object. The second argument
  // is a full path, not a bare file name.
  UnreadableFileEnv(MemEnv* base, std::string unreadable)
      : base_(base), unreadable_(std::move(unreadable)) {}
  // Only an exact match fails, case included: /src/Main.DFM does not stand for /src/Main.dfm. On
  // failure contents and info are left as they were. The error's text comes back at the end of the
  // expected warning, so the two must agree.
  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override {
    if (name == unreadable_) return Status::Failure({5, "Input/output error"});
    return base_->ReadFile(name, contents, info);
  }
  // Writing is passed on, so what a run creates ends up in the MemEnv that the test reads
  // afterwards.
  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override {
    return base_->NewTempFile(dir, prefix, file, path);
  }
  Status RenameFile(const std::string& from, const std::string& to) override {
    return base_->RenameFile(from, to);
  }
  Status RemoveFile(const std::string& name) override { return base_->RemoveFile(name); }
  // Not filtered, so a file whose read fails is still reported when the base has it. That sets it
  // apart from a missing form file, which brings no warning.
  std::optional<FileInfo> Stat(const std::string& name, Links links) override {
    return base_->Stat(name, links);
  }
  // Answers by itself instead of asking the base: each name counts as its own target, as if there
  // were no links.
  std::string ResolveLinks(const std::string& name) override { return name; }
  // The directory comes from the base as it is; the unreadable file is not hidden from it.
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    return base_->OpenDirectory(name, directory);
  }
  // Does not reach the base. The files are held in memory, so there is nothing to flush, and the
  // caller gets a default-built Status.
  Status SyncDir(const std::string&) override { return {}; }

 private:
  // Not owned. The test declares its MemEnv before this wrapper, so the MemEnv is destroyed after
  // it.
  MemEnv* base_;
  std::string unreadable_;
};

// Other paths in the test are spelled to fit this one: form files are put into /src/ and the
// backup is looked for at /src/Main.BAK. Moving the unit means changing those too.
constexpr const char* kUnit = "/src/Main.pas";

// Puts CRLF after each line, the last one included. Input and expected text are both built here,
// so comparing them covers the line ends as well: a run that wrote LF alone would fail.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The cases fill this with designated initializers, which C++ requires in the order of
// declaration, so reordering the fields breaks the cases that name them.
struct UnitCase {
  const char* name;
  std::vector<std::string> lines;
  // Contents go in as written, not through Joined, so a case spells out its own line ends. There
  // may be several files, as where an empty Main.dfm is passed over for Main.lfm.
  std::map<std::string, std::string> form_files;  // beside kUnit, by name
  // On unless a case turns it off. The unit with a procedural type above its class shows the
  // difference: with the same lines and the same Main.lfm it is sorted when this is true and left
  // alone when it is false.
  bool form_file = true;
  // Matched as whole names without regard to case or blanks: TFrame finds "Class( tframe )", but
  // TDataModule does not find TDataModule2.
  std::vector<std::string> ancestors;
  // Where the sorted block starts and its lines in the order expected; no
  // lines: the unit holds no usable block.
  size_t block_first = 0;
  // Left empty, it also means that SortFormUnit must return false, that the unit must keep its
  // bytes and that no backup may appear.
  std::vector<std::string> sorted_block;
  // Compared as a whole list, in text and order, so a case that sets none fails on any warning.
  std::vector<std::string> warnings;
  const char* unreadable = "";  // a form file whose read fails
};

// The cases below name only the fields they set; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

class LocateBlock : public ::testing::TestWithParam<UnitCase> {};

// Runs SortFormUnit on one unit in memory and checks what can be seen from outside: the result,
// the unit's bytes, the backup and the warnings. The class that was picked is not asked for; it
// shows in which lines changed places.
TEST_P(LocateBlock, SortsTheRightLinesAndKeepsEveryOtherByte) {
  const UnitCase& c = GetParam();
  MemEnv mem;
  mem.SetFile(kUnit, Joined(c.lines));
  for (const auto& [name, contents] : c.form_files) mem.SetFile("/src/" + name, contents);
  // The sorter works through this wrapper, while the checks below read mem directly and so are not
  // subject to the failing read.
  UnreadableFileEnv env(&mem, c.unreadable);
  SortOptions options;
  options.env = &env;
  options.form_file = c.form_file;
  options.ancestors = c.ancestors;
  std::vector<std::string> warnings;
  // Collects by reference, so the vector has to live until SortFormUnit returns.
  options.warn = [&](const std::string& w) { warnings.push_back(w); };

  const bool sorted = SortFormUnit(kUnit, options);

  EXPECT_EQ(sorted, !c.sorted_block.empty());
  std::vector<std::string> expected = c.lines;
  // Lays the sorted lines over a copy of the input, so the others are expected where they were. In
  // FormClassSecondInTheUnit, block_first 7 replaces entries 7 and 8, counted from 0, and the
  // unsorted Zeta and Alpha at 2 and 3 must stay. The block has to fit into lines, since std::copy
  // does not check the end of its target. An empty block copies nothing.
  std::copy(c.sorted_block.begin(), c.sorted_block.end(), expected.begin() + c.block_first);
  EXPECT_EQ(*mem.GetFile(kUnit), Joined(expected));
  // Ties the backup to the value the run returned: it must exist after a reported sort and must
  // not exist otherwise.
  EXPECT_EQ(mem.GetFile("/src/Main.BAK").has_value(), sorted);
  EXPECT_EQ(warnings, c.warnings);
}

// Names TMainForm as the class to sort. Cases whose unit has no such class use it to reach the
// fallback.
const std::string kMainForm = "object MainForm: TMainForm\r\nend\r\n";
// TMain is the beginning of TMainForm, so a class name cut short or compared only in part would
// pick the first class instead of the second. Neither class derives from TForm, so the fallback
// finds nothing here and cannot hide a wrong choice.
const std::vector<std::string> kTwoBaseForms = {
    "  TMain = class(TBaseForm)",     "    Memo: TMemo;", "    Label1: TLabel;", "  end;",
    "  TMainForm = class(TBaseForm)", "    Zeta: TEdit;", "    Alpha: TEdit;",   "  end;"};

// The form file's class wins over a named ancestor; a class(TForm) line serves when the named
// class is not in the unit. A missing form file is passed over silently, an unusable one adds a
// warning. In HeaderCutByTheReadBoundIsNone the text up to the colon has 16 bytes and TMain 5, so
// kFormHeaderBytes - 21 blanks between them put the bound right after TMain, and the partial name
// must not count. A marker word ends the block even inside privateBox or after 81 blanks, so Bar
// stays below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateBlock,
    ::testing::Values(
        UnitCase{.name = "ClassLineWithOddBlanksAndCase",
                 .lines = {"type", "  tmainform\t=  CLASS  (TBaseForm)", "    Edit1: TEdit;",
                           "    Button1: TButton;", "    procedure Button1Click(Sender: TObject);",
                           "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}},
                 .block_first = 2,
                 .sorted_block = {"    Button1: TButton;", "    Edit1: TEdit;"}},
        UnitCase{.name = "ProceduralTypeAboveTheClass",
                 .lines = {"type", "  TInsertEvent = procedure(Sender: TObject) of object;",
                           "  TMainForm = class(TForm)", "    Grid: TStringGrid;",
                           "    Bar: TStatusBar;", "  private", "  end;"},
                 .form_files = {{"Main.lfm", kMainForm}},
                 .block_first = 3,
                 .sorted_block = {"    Bar: TStatusBar;", "    Grid: TStringGrid;"}},
        UnitCase{.name = "ProceduralTypeAboveTheClassWithoutFormFileMode",
                 .lines = {"type", "  TInsertEvent = procedure(Sender: TObject) of object;",
                           "  TMainForm = class(TForm)", "    Grid: TStringGrid;",
                           "    Bar: TStatusBar;", "  private", "  end;"},
                 .form_files = {{"Main.lfm", kMainForm}},
                 .form_file = false},
        UnitCase{.name = "FormClassSecondInTheUnit",
                 .lines = {"type", "  TCache = class(TObject)", "    Zeta: Integer;",
                           "    Alpha: Integer;", "  end;", "", "  TMainForm = class(TForm)",
                           "    Memo: TMemo;", "    Label1: TLabel;", "  public", "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}},
                 .block_first = 7,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{.name = "TwoFormClassesOnlyOneNamed",
                 .lines = {"type", "  TAboutForm = class(TForm)", "    OK: TButton;",
                           "    Logo: TImage;", "  end;", "  TMainForm = class(TForm)",
                           "    Memo: TMemo;", "    Label1: TLabel;", "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}},
                 .block_first = 6,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{.name = "NamedClassDecidesEvenWithoutABlock",
                 .lines = {"type", "  TAboutForm = class(TForm)", "    OK: TButton;",
                           "    Logo: TImage;", "  end;", "  TMainForm = class(TForm)",
                           "    Memo: TMemo;", "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}}},
        UnitCase{.name = "NoFormFileFallsBackToClassTForm",
                 .lines = {"  TMainForm = class(TForm)", "    Memo: TMemo;", "    Label1: TLabel;",
                           "  private", "  end;"},
                 .block_first = 1,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{.name = "NamedClassMissingFallsBackToClassTForm",
                 .lines = {"  TOtherForm = class(TForm)", "    Memo: TMemo;", "    Label1: TLabel;",
                           "  private", "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}},
                 .block_first = 1,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{.name = "NamedClassMissingIsNoGuess",
                 .lines = {"  TOtherFrame = class(TFrame)", "    Memo: TMemo;",
                           "    Label1: TLabel;", "  private", "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}}},
        UnitCase{.name = "ForwardDeclarationIsNoClassLine",
                 .lines = {"  TMainForm = class;", "  TMainFormClass = class of TMainForm;",
                           "  TMainForm = class(TBaseForm)", "    Memo: TMemo;",
                           "    Label1: TLabel;", "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}},
                 .block_first = 3,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{
            .name = "MarkerBeyondTheExaminedBytesEndsAsASection",
            .lines = {"  TMainForm = class(TForm)", "    Memo: TMemo;", "    Label1: TLabel;",
                      std::string(81, ' ') + "procedure Go;", "    Bar: TStatusBar;", "  end;"},
            .form_files = {{"Main.dfm", kMainForm}},
            .block_first = 1,
            .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{.name = "MarkerInsideALineEndsTheBlock",
                 .lines = {"  TMainForm = class(TForm)", "    Memo: TMemo;", "    Label1: TLabel;",
                           "    privateBox: TGroupBox;", "    Bar: TStatusBar;", "  end;"},
                 .form_files = {{"Main.dfm", kMainForm}},
                 .block_first = 1,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{.name = "NoEndOfTheClassIsNoBlock",
                 .lines = {"  TMainForm = class(TForm)", "    Memo: TMemo;", "    Label1: TLabel;"},
                 .form_files = {{"Main.dfm", kMainForm}}},
        UnitCase{.name = "FormFileWithoutHeaderWarnsAndFallsBack",
                 .lines = {"  TMainForm = class(TForm)", "    Memo: TMemo;", "    Label1: TLabel;",
                           "  end;"},
                 .form_files = {{"Main.dfm", "Main form\r\n"}},
                 .block_first = 1,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"},
                 .warnings = {"No object, inherited or inline header in form file /src/Main.dfm"}},
        UnitCase{.name = "UnreadableFormFileWarnsAndFallsBack",
                 .lines = {"  TMainForm = class(TBaseForm)", "    Memo: TMemo;",
                           "    Label1: TLabel;", "  end;"},
                 .form_files = {{"Main.DFM", kMainForm}},
                 .warnings = {"Cannot read form file /src/Main.DFM: Input/output error"},
                 .unreadable = "/src/Main.DFM"},
        UnitCase{.name = "NextFormFileAfterAnUnusableOne",
                 .lines = {"  TMainForm = class(TBaseForm)", "    Memo: TMemo;",
                           "    Label1: TLabel;", "  end;"},
                 .form_files = {{"Main.dfm", ""}, {"Main.lfm", kMainForm}},
                 .block_first = 1,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"},
                 .warnings = {"No object, inherited or inline header in form file /src/Main.dfm"}},
        // Two classes whose names begin alike; the form file names the second.
        UnitCase{.name = "HeaderBeforeALongBody",
                 .lines = kTwoBaseForms,
                 .form_files = {{"Main.dfm", "object MainForm: TMainForm\r\n" +
                                                 std::string(2 * kFormHeaderBytes, ' ') +
                                                 "\r\nend\r\n"}},
                 .block_first = 5,
                 .sorted_block = {"    Alpha: TEdit;", "    Zeta: TEdit;"}},
        UnitCase{.name = "HeaderCutByTheReadBoundIsNone",
                 .lines = kTwoBaseForms,
                 // The bound falls after "TMain".
                 .form_files = {{"Main.dfm",
                                 "object MainForm:" + std::string(kFormHeaderBytes - 16 - 5, ' ') +
                                     "TMainForm\r\nend\r\n"}},
                 .warnings = {"No object, inherited or inline header in form file /src/Main.dfm"}},
        UnitCase{.name = "AncestorNamed",
                 .lines = {"type", "  TAddressFrame = Class( tframe )", "    Street: TEdit;",
                           "    City: TEdit;", "  private", "  end;"},
                 .form_file = false,
                 .ancestors = {"TDataModule", "TFrame"},
                 .block_first = 2,
                 .sorted_block = {"    City: TEdit;", "    Street: TEdit;"}},
        UnitCase{.name = "AncestorWithInterfaces",
                 .lines = {"  TData = class(TDataModule, IDataSource)", "    Query: TQuery;",
                           "    Conn: TConnection;", "  end;"},
                 .form_file = false,
                 .ancestors = {"TDataModule"},
                 .block_first = 1,
                 .sorted_block = {"    Conn: TConnection;", "    Query: TQuery;"}},
        UnitCase{.name = "AncestorIsMatchedWhole",
                 .lines = {"  TData = class(TDataModule2)", "    Query: TQuery;",
                           "    Conn: TConnection;", "  end;"},
                 .form_file = false,
                 .ancestors = {"TDataModule"}},
        UnitCase{.name = "FormFileBeforeAncestor",
                 .lines = {"  TCache = class(TFrame)", "    Zeta: Integer;", "    Alpha: Integer;",
                           "  end;", "  TMainForm = class(TFrame)", "    Memo: TMemo;",
                           "    Label1: TLabel;", "  end;"},
                 .form_files = {{"Main.fmx", kMainForm}},
                 .ancestors = {"TFrame"},
                 .block_first = 5,
                 .sorted_block = {"    Label1: TLabel;", "    Memo: TMemo;"}},
        UnitCase{.name = "AncestorWhenThereIsNoFormFile",
                 .lines = {"  TCache = class(TFrame)", "    Zeta: Integer;", "    Alpha: Integer;",
                           "  end;"},
                 .ancestors = {"TFrame"},
                 .block_first = 1,
                 .sorted_block = {"    Alpha: Integer;", "    Zeta: Integer;"}}),
    testing::CaseName());

}  // namespace
}  // namespace quorvel
