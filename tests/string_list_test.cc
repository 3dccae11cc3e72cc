// The line list: reading rules, writing rules, entries and sorting.
#include "sort/string_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

#include "sort/error.h"
#include "sort/line_format.h"
#include "sort/line_index.h"
#include "sort/line_order.h"
#include "sort/line_span.h"
#include "sort/mem_env.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> Read(const std::string& contents) {
  MemEnv env;
  env.SetFile("u.pas", contents);
  TStringList list;
  list.LoadFromFile(env, "u.pas");
  return {list.Lines().begin(), list.Lines().end()};
}

struct ReadCase {
  const char* name;
  std::string contents;
  std::vector<std::string> lines;
};

class ReadingRules : public ::testing::TestWithParam<ReadCase> {};

// The lines of a text as an index with 8-byte offsets, which a text of
// 1 GiB or more gets.
std::vector<std::string> ReadWide(const std::string& contents) {
  const LineIndex wide(FindText(contents).text, true);
  EXPECT_TRUE(wide.wide());
  const LineSpan lines(wide);
  return {lines.begin(), lines.end()};
}

// Offsets are kept shifted by two bits, so from 1 GiB up they need 8 bytes.
TEST(LineIndexTest, OffsetsWidenAtOneGibibyte) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  EXPECT_FALSE(IndexArray(1, LineIndex::OffsetBound(kGiB - 1)).wide());
  EXPECT_TRUE(IndexArray(1, LineIndex::OffsetBound(kGiB)).wide());
  EXPECT_TRUE(IndexArray(1, LineIndex::OffsetBound(4 * kGiB - 1)).wide());
}

TEST_P(ReadingRules, SplitsAsTheRulesSay) {
  EXPECT_THAT(Read(GetParam().contents), ElementsAreArray(GetParam().lines));
  EXPECT_THAT(ReadWide(GetParam().contents), ElementsAreArray(GetParam().lines));
}

const std::string kLongLine(100000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingRules,
    ::testing::Values(
        ReadCase{"CrLf", "a\r\nb\r\n", {"a", "b"}}, ReadCase{"Lf", "a\nb\n", {"a", "b"}},
        ReadCase{"LoneCr", "a\rb\r", {"a", "b"}},
        ReadCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        ReadCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}}, ReadCase{"LfCr", "a\n\rb", {"a", "", "b"}},
        ReadCase{"NoFinalLineEnd", "a\r\nb", {"a", "b"}},
        ReadCase{"BlankLines", "\r\n\r\n", {"", ""}}, ReadCase{"Empty", "", {}},
        ReadCase{"OnlyCtrlZ", "\x1a", {}}, ReadCase{"CtrlZAtEnd", "a\r\nb\r\n\x1a", {"a", "b"}},
        ReadCase{"CtrlZEndsLastLine", "a\r\nb\x1a", {"a", "b"}},
        ReadCase{"CrBeforeCtrlZ", "a\r\x1a", {"a"}},
        ReadCase{"CtrlZPadding", "a\r\n\x1a\x1a\x1a\x1a", {"a"}},
        ReadCase{"NulIsAnOrdinaryByte",
                 std::string("a\0b\r\n\0", 6),
                 {std::string("a\0b", 3), std::string("\0", 1)}},
        ReadCase{"LongLine", "a\r\n" + kLongLine + "\r\nb", {"a", kLongLine, "b"}}),
    testing::CaseName());

// The rules, one byte at a time: what the splitter must agree with.
std::vector<std::string> SplitByHand(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\r' && text[k] != '\n') {
      line += text[k];
      continue;
    }
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Line ends anywhere, CR LF pairs split across the splitter's 16-byte steps
// included, give the lines the rules give.
TEST(ReadingRulesTest, EndsFallingAnywhereSplitAsTheRulesSay) {
  std::mt19937 random(13);
  const std::string alphabet = "ab\r\n\r\n";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 80, 'x');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ASSERT_THAT(Read(text), ElementsAreArray(SplitByHand(text))) << ::testing::PrintToString(text);
    ASSERT_THAT(ReadWide(text), ElementsAreArray(SplitByHand(text)))
        << ::testing::PrintToString(text);
  }
}

// A long text is split in pieces of 1 MiB on several threads: line ends
// at and around the pieces' ends, a CR LF across one included, give the
// lines the rules give, with and without a last line end.
TEST(ReadingRulesTest, LongTextsSplitInPiecesAsTheRulesSay) {
  constexpr size_t kPiece = size_t{1} << 20;
  std::mt19937 random(17);
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz\r\n\r\n";
  std::string text(2 * kPiece + kPiece / 2 + 17, 'x');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  for (const std::string around : {"\r\n", "x\r", "\rx", "\nx", "\r\r\n", "\n\r\n", "xx"}) {
    std::string cut = text;
    for (size_t at = kPiece; at < cut.size(); at += kPiece)
      cut.replace(at - 1, around.size(), around);
    for (const std::string last : {"", "\r"}) {
      const std::string whole = cut + last;
      const std::vector<std::string> expected = SplitByHand(whole);
      ASSERT_EQ(Read(whole), expected)
          << ::testing::PrintToString(around) << " then " << ::testing::PrintToString(last);
      ASSERT_EQ(ReadWide(whole), expected) << ::testing::PrintToString(around);
    }
  }
}

// Offsets of 2 bytes hold runs of 256 lines spanning less than 64 KiB;
// runs that span just that much or more, with the line ends around them,
// read as the rules say.
TEST(ReadingRulesTest, RunsOfLinesAroundSixtyFourKibibytesSplitAsTheRulesSay) {
  for (const size_t start : {size_t{65534}, size_t{65535}, size_t{65536}, size_t{65537}}) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
      // Line 255, the last of the first run, starts at `start`.
      std::string text;
      for (int k = 0; k < 254; ++k) text += "a" + end;
      text += std::string(start - text.size() - end.size(), 'x') + end;
      ASSERT_EQ(text.size(), start);
      for (int k = 0; k < 300; ++k) text += "b" + end;
      ASSERT_EQ(Read(text), SplitByHand(text)) << start << ::testing::PrintToString(end);
    }
  }
}

TEST(ReadingRulesTest, TextAfterCtrlZIsNotReadAndIsMarked) {
  MemEnv env;
  env.SetFile("u.pas",
              "a\r\n\x1a\x1a"
              "b\r\n");
  TStringList list;
  list.Append("old");
  list.LoadFromFile(env, "u.pas");
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Get(0), "a");
  EXPECT_TRUE(list.TextAfterMark());
  env.SetFile("v.pas", "a\r\n\x1a\x1a");
  list.LoadFromFile(env, "v.pas");
  EXPECT_FALSE(list.TextAfterMark());
}

TEST(ReadingRulesTest, MissingFileCannotBeOpened) {
  MemEnv env;
  TStringList list;
  try {
    list.LoadFromFile(env, "missing.pas");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot open file missing.pas");
  }
}

struct WriteCase {
  const char* name;
  std::vector<std::string> lines;
  std::string contents;
};

class WritingRules : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WritingRules, EndsEveryLineWithCrLf) {
  MemEnv env;
  TStringList list;
  for (const std::string& line : GetParam().lines) list.Append(line);
  list.SaveToFile(env, "out.pas", 0600);
  EXPECT_EQ(env.GetFile("out.pas"), GetParam().contents);
  EXPECT_EQ(env.Stat("out.pas", Links::kNoFollow)->mode, 0600u);
  EXPECT_EQ(env.FileCount(), 1u) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritingRules,
    ::testing::Values(WriteCase{"Empty", {}, ""}, WriteCase{"OneEmptyLine", {""}, "\r\n"},
                      WriteCase{"Lines", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
                      // Longer than the write buffer, so the writer's pieces must join up.
                      WriteCase{"LargerThanOneWrite",
                                std::vector<std::string>(3, std::string(700000, 'y')),
                                std::string(700000, 'y') + "\r\n" + std::string(700000, 'y') +
                                    "\r\n" + std::string(700000, 'y') + "\r\n"}),
    testing::CaseName());

struct RewriteCase {
  const char* name;
  std::string source;
  std::string with_crlf;  // what the lines as read are written as with CR LF
};

class RewritingRules : public ::testing::TestWithParam<RewriteCase> {};

// The lines as loaded write back as the rules say, whether the writer can
// take the bytes as read in one go or must put each line's end: with CR LF,
// and with their own ends (the bytes as read). Changed lines take the rules'
// path too.
TEST_P(RewritingRules, WriteTheLinesAsLoaded) {
  const RewriteCase& c = GetParam();
  MemEnv env;
  env.SetFile("in.pas", c.source);
  TStringList list;
  list.LoadFromFile(env, "in.pas");
  AtomicWrite how;
  list.SaveToFile(env, "crlf.pas", how);
  EXPECT_EQ(env.GetFile("crlf.pas"), c.with_crlf);
  list.SaveToFile(env, "kept.pas", how, LineEnds::kAsRead);
  EXPECT_EQ(env.GetFile("kept.pas"), c.source);
  if (list.Count() > 0) {
    list.Put(0, "z");
    list.SaveToFile(env, "changed.pas", how);
    EXPECT_EQ(env.GetFile("changed.pas"), "z" + c.with_crlf.substr(c.with_crlf.find('\n') - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewritingRules,
    ::testing::Values(RewriteCase{"Empty", "", ""},
                      RewriteCase{"CrLfThroughout", "a\r\n\r\nbc\r\n", "a\r\n\r\nbc\r\n"},
                      RewriteCase{"LastLineWithoutEnd", "a\r\nb", "a\r\nb\r\n"},
                      RewriteCase{"LoneLf", "a\nb\r\n", "a\r\nb\r\n"},
                      RewriteCase{"LoneCr", "a\rb\r\n", "a\r\nb\r\n"},
                      RewriteCase{"PaddingAfterText", "a\r\n\x1a\x1a", "a\r\n"},
                      RewriteCase{"LfThenPadding", "a\n\x1a", "a\r\n"},
                      RewriteCase{"OnlyPadding", "\x1a", ""}),
    testing::CaseName());

// The bytes `lines` are written as by the writing rules, line by line.
std::string WrittenText(std::string_view source, const std::vector<std::string_view>& lines,
                        LineEnds ends) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += WrittenLineEnd(source, line, ends);
  }
  return text + std::string(WrittenTail(source, ends));
}

struct PiecesCase {
  const char* name;
  size_t lines;
  size_t long_line_at;  // where a line too long to copy goes; past the end: none
};

class WrittenInPieces : public ::testing::TestWithParam<PiecesCase> {};

// Lines written from several parts, scattered over the text as a sorted
// block's are, some too long to copy, give the one text the rules give them,
// in order, each line with its end, however the writer cuts them up.
TEST_P(WrittenInPieces, GiveTheWrittenText) {
  const PiecesCase& c = GetParam();
  std::mt19937 random(7);
  std::string source;
  const char* const kEnds[] = {"\r\n", "\n", "\r"};
  for (size_t i = 0; i < c.lines; ++i) {
    source += i == c.long_line_at ? std::string((1 << 20) + 5, 'L')
                                  : "line" + std::to_string(random() % 100000);
    source += kEnds[random() % 3];
  }
  source += "tail without an end\x1a\x1a";
  const std::vector<std::string_view> lines = SplitLines(FindText(source).text);
  // The middle shuffled, as a sorted block lies scattered over the text.
  std::vector<std::string_view> middle(lines.begin() + lines.size() / 4,
                                       lines.end() - lines.size() / 4);
  std::shuffle(middle.begin(), middle.end(), random);
  const size_t after = lines.size() - lines.size() / 4;
  std::vector<std::string_view> written(lines.begin(), lines.begin() + lines.size() / 4);
  written.insert(written.end(), middle.begin(), middle.end());
  written.insert(written.end(), lines.begin() + after, lines.end());
  for (LineEnds ends : {LineEnds::kCrLf, LineEnds::kAsRead}) {
    MemEnv env;
    WriteFileAtomically(env, "out.pas", AtomicWrite(),
                        LinesWriter({LineSpan(lines.data(), lines.size() / 4), LineSpan(middle),
                                     LineSpan(lines.data() + after, lines.size() - after)},
                                    ends, source));
    EXPECT_EQ(env.GetFile("out.pas"), WrittenText(source, written, ends))
        << (ends == LineEnds::kCrLf ? "with CR LF" : "with the ends as read");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WrittenInPieces,
                         ::testing::Values(PiecesCase{"OneLine", 1, 9},
                                           PiecesCase{"APiece", 4096, 9999999},
                                           PiecesCase{"APieceAndALine", 4097, 9999999},
                                           PiecesCase{"SeveralRounds", 150001, 9999999},
                                           PiecesCase{"ALongLineInARound", 70000, 40000},
                                           PiecesCase{"OnlyALongLine", 1, 0}),
                         testing::CaseName());

TEST(StringListTest, SharedEntriesOutliveTheListTheyCameFrom) {
  TStringList block;
  TStringList sorted;
  {
    MemEnv env;
    env.SetFile("u.pas", "first\r\nsecond\r\nb\nA\ra\r\n");
    TStringList lines;
    lines.LoadFromFile(env, "u.pas");
    block.Append(lines, 1);
    block.Append(lines, 0);
    sorted.SortFrom(lines, 2, 4, LineOrder(TextEncoding::kUtf8));
    lines.Put(0, block, 0);
    EXPECT_EQ(lines.Get(0), "second");
  }
  EXPECT_EQ(block.Get(0), "second");
  EXPECT_EQ(block.Get(1), "first");
  EXPECT_THAT(sorted.Lines().Views(), ElementsAreArray({"A", "a", "b"}));
  // Kept as the numbers of the lines it was sorted from.
  ASSERT_NE(sorted.Picks(), nullptr);
  EXPECT_EQ((std::vector<std::uint64_t>{(*sorted.Picks())[0], (*sorted.Picks())[1],
                                        (*sorted.Picks())[2]}),
            (std::vector<std::uint64_t>{3, 4, 2}));
  // A change gives each entry a view of its own; the others stay.
  sorted.Put(1, "x");
  EXPECT_EQ(sorted.Picks(), nullptr);
  EXPECT_THAT(sorted.Lines().Views(), ElementsAreArray({"A", "x", "b"}));
}

TEST(StringListTest, CopiedEntriesStayPutAsMoreAreAdded) {
  TStringList list;
  std::vector<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    expected.push_back("line " + std::to_string(i));
    list.Append(expected.back());
  }
  list.Put(7, std::string(50000, 'z'));
  expected[7] = std::string(50000, 'z');
  EXPECT_THAT(list.Lines().Views(), ElementsAreArray(expected));
}

TEST(StringListTest, SortLeavesFewerThanTwoEntriesAndIsStable) {
  TStringList list;
  LineOrder order(TextEncoding::kUtf8);
  list.Sort(order);
  EXPECT_EQ(list.Count(), 0u);
  for (const char* line : {"b", "B", "a", "b", "A"}) list.Append(line);
  list.Sort(order);
  EXPECT_THAT(list.Lines().Views(), ElementsAreArray({"a", "A", "b", "B", "b"}));
}

}  // namespace
}  // namespace quorvel
