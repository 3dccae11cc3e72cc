// Reading the form class from the designer's form file, text and binary.
#include "sort/form_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sort/mem_env.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

struct HeaderCase {
  const char* name;
  // A std::string rather than a C string, because binary contents hold zero bytes. Literals with
  // such bytes carry the s suffix for the same reason; without it they would be cut at the first
  // zero.
  std::string contents;
  std::optional<std::string> form_class;  // nothing: no header, the unit falls back
};

class FormHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FormHeader, NamesTheFormClass) {
  EXPECT_EQ(FormClassName(GetParam().contents), GetParam().form_class);
}

// A binary stream: TPF0, `prefix`, the class and object names with their
// lengths, then a property list's end.
std::string Binary(const std::string& class_name, const std::string& object_name,
                   const std::string& prefix = "") {
  // Each length is a single byte, so names here must stay under 256 bytes. Binary("TMainForm",
  // "MainForm") gives 4 + 1 + 9 + 1 + 8 + 2 = 25 bytes.
  return "TPF0" + prefix + static_cast<char>(class_name.size()) + class_name +
         static_cast<char>(object_name.size()) + object_name + "\0\0"s;
}

// A 16-bit resource header as Delphi writes before a binary form: RT_RCDATA,
// the name, memory flags 0x1030 and the size of the stream.
std::string ResourceHeader(const std::string& resource_name, size_t size) {
  // Numbers are stored low byte first, so the flags 0x1030 become 30 10. The name ends with a zero
  // byte, which the reader needs to find where the flags begin.
  std::string header = "\xFF\x0A\x00"s + resource_name + '\0' + "\x30\x10"s;
  // The size takes four bytes, lowest first: 25 is written as 19 00 00 00.
  for (int k = 0; k < 4; ++k) header += static_cast<char>((size >> (8 * k)) & 0xFF);
  return header;
}

const std::string kStream = Binary("TMainForm", "MainForm");
// No value at all, which differs from an empty class name: a header that yields "" would fail
// these cases.
const std::optional<std::string> kNone;

// The header must be on the first line, and after the class an index such as [0] is accepted but
// other words are not. The binary prefixes differ in length, one byte for F1 and three for F6 02
// 03, and must be stepped over to reach the class name's length. The cuts are counted on kStream:
// 8 bytes end after "TMa", three of the nine letters, while 14 bytes hold the whole class name but
// stop before the object name's length, and that still counts as no header.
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

// The files are set in the reverse of the expected order, and byte order would put Lfm and XFM
// before dfm, so the result can come from neither.
TEST(FindFormFiles, FindsEachExtensionInAnyCaseInOrder) {
  MemEnv env;
  env.SetFile("/p/Main.pas", "");
  env.SetFile("/p/Main.XFM", "");
  env.SetFile("/p/Main.Lfm", "");
  env.SetFile("/p/Main.dfm", "");
  // Case is ignored in the extension but not in the base name, so main does not match Main.
  env.SetFile("/p/main.fmx", "");  // another base name
  env.SetFile("/p/Main.dfm.bak", "");
  EXPECT_THAT(FindFormFiles(env, "/p/Main.pas"),
              ::testing::ElementsAre("/p/Main.dfm", "/p/Main.Lfm", "/p/Main.XFM"));
  // No form file gives an empty list, not an error.
  EXPECT_THAT(FindFormFiles(env, "/p/Other.pas"), ::testing::IsEmpty());
}

// Two files that differ only in the extension's case count as one form file, and the small-letter
// spelling is taken even though .DFM was set first and sorts first by bytes.
TEST(FindFormFiles, TakesOneSpellingOfAnExtension) {
  MemEnv env;
  env.SetFile("/p/UNIT1.DFM", "");
  env.SetFile("/p/UNIT1.dfm", "");
  EXPECT_THAT(FindFormFiles(env, "/p/UNIT1.PAS"), ::testing::ElementsAre("/p/UNIT1.dfm"));
  // With no extension to cut off, the whole name serves as the base name.
  EXPECT_THAT(FindFormFiles(env, "/p/UNIT1"), ::testing::ElementsAre("/p/UNIT1.dfm"))
      << "a unit without an extension";
}

}  // namespace
}  // namespace quorvel
