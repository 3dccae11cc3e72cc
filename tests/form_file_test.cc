// Reading the form class from the designer's form file, text and binary.
#include "pascal/form_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "helpers/mem_env.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

struct HeaderCase {
  const char* name;
  std::string contents;
  std::optional<std::string> form_class;  // nothing: no header, the unit falls back
};

class FormHeader : public ::testing::TestWithParam<HeaderCase> {};

// An empty optional equals only another empty one, so returning an empty class name where no
// header is expected fails too.
TEST_P(FormHeader, NamesTheFormClass) {
  EXPECT_EQ(FormClassName(GetParam().contents), GetParam().form_class);
}

// A binary stream: TPF0, `prefix`, the class and object names with their
// lengths, then a property list's end.
std::string Binary(const std::string& class_name, const std::string& object_name,
                   const std::string& prefix = "") {
  // Each length is a single byte, so names must stay within 255 characters. "TPF0" + prefix is a
  // std::string before the length is added, which makes the char append instead of moving a
  // pointer. The final literal needs its s suffix, or its two zero bytes would be lost.
  return "TPF0" + prefix + static_cast<char>(class_name.size()) + class_name +
         static_cast<char>(object_name.size()) + object_name + "\0\0"s;
}

// A 16-bit resource header as Delphi writes before a binary form: RT_RCDATA,
// the name, memory flags 0x1030 and the size of the stream.
std::string ResourceHeader(const std::string& resource_name, size_t size) {
  std::string header = "\xFF\x0A\x00"s + resource_name + '\0' + "\x30\x10"s;
  // The size goes out low byte first: 25, or 0x19, becomes 19 00 00 00.
  for (int k = 0; k < 4; ++k) header += static_cast<char>((size >> (8 * k)) & 0xFF);
  return header;
}

// 25 bytes: 4 of signature, 1 + 9 for the class, 1 + 8 for the object and 2 zeros. The truncated
// cases cut it at 8, three letters into the class name, and at 14, just after the class name,
// where the object's length is absent.
const std::string kStream = Binary("TMainForm", "MainForm");
const std::optional<std::string> kNone;

// Text headers must be complete on the first line: a blank after the keyword, a name, a colon and
// a class, with nothing after it but blanks or an index such as [0]. A complete class name is not
// enough in a binary stream either, as the cut before the object name shows. The ordinal resource
// case gives a size of 0x10 while the stream has 25 bytes, and the class is still found. The 0xF6
// prefix carries two further bytes ahead of the class length; 0xF1 stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormHeader,
    ::testing::Values(
        HeaderCase{"TextObject", "object Form1: TForm1\r\n  Left = 0\r\nend\r\n", "TForm1"},
        HeaderCase{"TextInherited", "inherited CustomerEdit: TCustomerEdit\n  Caption = 'x'\nend\n",
                   "TCustomerEdit"},
        HeaderCase{"TextInline", "inline AddressFrame: TAddressFrame\nend\n", "TAddressFrame"},
        HeaderCase{"TextKeywordInAnyCase", "OBJECT Form1: TForm1\n", "TForm1"},
        HeaderCase{"TextOddBlanks", " \t object  Form1 :TForm1 \t\r\nend", "TForm1"},
        HeaderCase{"TextWithIndex", "inherited Frame1: TFrame1 [0]\nend\n", "TFrame1"},
        HeaderCase{"TextWithByteOrderMark", "\xEF\xBB\xBFobject Form1: TForm1\r\nend\r\n",
                   "TForm1"},
        HeaderCase{"TextCrOnly", "object DataModule1: TDataModule1\rend\r", "TDataModule1"},
        HeaderCase{"TextWithoutLineEnd", "object Form1: TForm1", "TForm1"},
        HeaderCase{"TextClassBeyondAscii", "object Form1: TF\xC3\xB6rm1\n", "TF\xC3\xB6rm1"},
        HeaderCase{"TextTruncatedAfterColon", "object Form1:", kNone},
        HeaderCase{"TextWithoutName", "object TForm1\nend\n", kNone},
        HeaderCase{"TextKeywordGluedToName", "objectForm1: TForm1\n", kNone},
        HeaderCase{"TextMoreAfterClass", "object Form1: TForm1 junk\n", kNone},
        HeaderCase{"TextHeaderOnSecondLine", "\nobject Form1: TForm1\n", kNone},
        HeaderCase{"TextClassStartingWithDigit", "object Form1: 1Form\n", kNone},
        HeaderCase{"Empty", "", kNone},
        HeaderCase{"NotAFormFile", "unit Unit1;\r\ninterface\r\n", kNone},
        HeaderCase{"Utf16", "\xFF\xFEo\0b\0j\0"s, kNone},
        HeaderCase{"Binary", kStream, "TMainForm"},
        HeaderCase{"BinaryWithResourceHeader",
                   ResourceHeader("TMAINFORM", kStream.size()) + kStream, "TMainForm"},
        HeaderCase{"BinaryWithOrdinalResourceName",
                   "\xFF\x0A\x00\xFF\x01\x00\x30\x10\x10\x00\x00\x00"s + kStream, "TMainForm"},
        HeaderCase{"BinaryInheritedPrefix", Binary("TChildForm", "ChildForm", "\xF1"),
                   "TChildForm"},
        HeaderCase{"BinaryChildPositionPrefix", Binary("TFrame2", "Frame2", "\xF6\x02\x03"),
                   "TFrame2"},
        HeaderCase{"BinaryTruncatedInClassName", kStream.substr(0, 8), kNone},
        HeaderCase{"BinaryTruncatedBeforeObjectName", kStream.substr(0, 14), kNone},
        HeaderCase{"BinarySignatureOnly", "TPF0", kNone},
        HeaderCase{"BinaryEmptyClassName", Binary("", "Form1"), kNone},
        HeaderCase{"ResourceHeaderWithoutStream", ResourceHeader("TMAINFORM", 0), kNone},
        HeaderCase{"ResourceHeaderTruncated", "\xFF\x0A\x00TMAIN"s, kNone}),
    testing::CaseName());

// The files are added in reverse of the expected order, and byte order would put Lfm and XFM
// before dfm, so the result follows the extensions' own order regardless of case.
TEST(FindFormFiles, FindsEachExtensionInAnyCaseInOrder) {
  MemEnv env;
  env.SetFile("/p/Main.pas", "");
  env.SetFile("/p/Main.XFM", "");
  env.SetFile("/p/Main.Lfm", "");
  env.SetFile("/p/Main.dfm", "");
  env.SetFile("/p/main.fmx", "");  // another base name
  env.SetFile("/p/Main.dfm.bak", "");
  EXPECT_THAT(FindFormFiles(env, "/p/Main.pas"),
              ::testing::ElementsAre("/p/Main.dfm", "/p/Main.Lfm", "/p/Main.XFM"));
  // The unit itself need not exist; with no matching form file the result is empty.
  EXPECT_THAT(FindFormFiles(env, "/p/Other.pas"), ::testing::IsEmpty());
}

TEST(FindFormFiles, TakesOneSpellingOfAnExtension) {
  MemEnv env;
  env.SetFile("/p/UNIT1.DFM", "");
  env.SetFile("/p/UNIT1.dfm", "");
  EXPECT_THAT(FindFormFiles(env, "/p/UNIT1.PAS"), ::testing::ElementsAre("/p/UNIT1.dfm"));
  EXPECT_THAT(FindFormFiles(env, "/p/UNIT1"), ::testing::ElementsAre("/p/UNIT1.dfm"))
      << "a unit without an extension";
}

// A MemEnv's files, counting the names it is asked to describe.
class CountingEnv final : public Env {
 public:
  MemEnv files;
  // Counts calls of Stat alone; the other overrides forward without counting.
  int stats = 0;

  std::optional<FileInfo> Stat(const std::string& name, Links links) override {
    ++stats;
    return files.Stat(name, links);
  }
  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override {
    return files.ReadFile(name, contents, info);
  }
  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override {
    return files.NewTempFile(dir, prefix, file, path);
  }
  Status RenameFile(const std::string& from, const std::string& to) override {
    return files.RenameFile(from, to);
  }
  Status RemoveFile(const std::string& name) override { return files.RemoveFile(name); }
  std::string ResolveLinks(const std::string& name) override { return files.ResolveLinks(name); }
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    return files.OpenDirectory(name, directory);
  }
  Status SyncDir(const std::string& dir) override { return files.SyncDir(dir); }
};

// A folder's entries in the order FindFormFiles takes them.
std::vector<DirectoryEntry> EntriesOf(Env& env, const std::string& folder) {
  std::unique_ptr<Directory> directory;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns one.
  EXPECT_TRUE(env.OpenDirectory(folder, &directory).ok());
  std::vector<DirectoryEntry> entries;
  EXPECT_TRUE(directory->List(&entries).ok());
  SortForFormFiles(entries);
  return entries;
}

// A walk's listing finds what looking up each spelling finds, and needs no
// lookup where it settles the answer: no form file, or one in lower case.
TEST(FindFormFiles, FromTheFoldersEntriesAsByLookingUp) {
  CountingEnv env;
  for (const char* name :
       {"Main.pas", "Main.XFM", "Main.Lfm", "Main.dfm", "main.fmx", "Main.dfm.bak", "UNIT1.PAS",
        "UNIT1.DFM", "UNIT1.dfm", "Lower.pas", "Lower.lfm", "Lower.DFM", "None.pas", "Form.dfm",
        "Form.DFM", "Target.txt", "Link.pas", "Dangling.pas", "Dir.pas"}) {
    env.files.SetFile(std::string("/p/") + name, "");
  }
  env.files.SetLink("/p/Link.lfm", "/p/Target.txt");
  env.files.SetLink("/p/Dangling.lfm", "/p/Gone.txt");
  // A directory with a form file's name is still reported, and its lower-case entry settles that
  // without a lookup.
  env.files.MakeDirectory("/p/Dir.lfm");
  // Taken once, after the last change to the folder, so the listing and the lookups in the loop
  // describe the same files.
  const std::vector<DirectoryEntry> entries = EntriesOf(env, "/p");
  struct Case {
    std::string unit;
    std::vector<std::string> found;
    // Whether Stat is expected to be called at all, not how often.
    bool looks_up;
  };
  // Main and Lower need lookups for their spellings not in lower case, while UNIT1 is settled by
  // .dfm despite the .DFM beside it. Form.dfm is itself the unit, so it is left out of its own
  // result and .DFM remains to be looked up. A link needs a lookup even in lower case, since the
  // listing does not tell whether its target exists: Link.lfm is found, Dangling.lfm is not.
  for (const Case& c :
       std::vector<Case>{{"/p/Main.pas", {"/p/Main.dfm", "/p/Main.Lfm", "/p/Main.XFM"}, true},
                         {"/p/UNIT1.PAS", {"/p/UNIT1.dfm"}, false},
                         {"/p/Lower.pas", {"/p/Lower.DFM", "/p/Lower.lfm"}, true},
                         {"/p/None.pas", {}, false},
                         {"/p/Form.dfm", {"/p/Form.DFM"}, true},
                         {"/p/Link.pas", {"/p/Link.lfm"}, true},
                         {"/p/Dangling.pas", {}, true},
                         {"/p/Dir.pas", {"/p/Dir.lfm"}, false}}) {
    env.stats = 0;
    EXPECT_THAT(FindFormFiles(env, c.unit, &entries), ::testing::ElementsAreArray(c.found))
        << c.unit;
    // Must be checked before the next call, which gets no entries and adds lookups of its own to
    // the count.
    EXPECT_EQ(env.stats != 0, c.looks_up) << c.unit;
    EXPECT_THAT(FindFormFiles(env, c.unit), ::testing::ElementsAreArray(c.found)) << c.unit;
  }
}

}  // namespace
}  // namespace quorvel
