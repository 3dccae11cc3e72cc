// The unit as read and its writers: reading rules, writing rules, and the
// block's order once sorted.
#include "pascal/unit_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <span>
#include <utility>

#include "env/atomic_file.h"
#include "env/error.h"
#include "helpers/mem_env.h"
#include "order/block_order.h"
#include "order/block_sort.h"
#include "pascal/line_format.h"
#include "pascal/line_index.h"
#include "pascal/line_span.h"
#include "sort/line_writers.h"
#include "sort/sort_run.h"
#include "tests/support/case_name.h"

namespace quorvel {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> Read(const std::string& contents) {
  const UnitText unit(contents);
  const LineSpan lines(unit.lines());
  return {lines.begin(), lines.end()};
}

// Writes what `produce` appends as the file `name` of `env`, as a run does.
void WriteFile(MemEnv& env, const std::string& name, const AtomicWrite& how,
               const FileProducer& produce) {
  PreparedFile(env, name, how).Fill(produce).Commit();
}

// The block of lines first..last, each line an item.
DeclarationBlock Block(size_t first, size_t last) {
  DeclarationBlock block;
  block.first = first;
  block.last = last;
  return block;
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

// Offsets of 2 bytes hold runs of 64 lines spanning less than 16 KiB; runs
// that span just that much or more, with the line ends around them, read as
// the rules say.
TEST(ReadingRulesTest, RunsOfLinesAroundSixteenKibibytesSplitAsTheRulesSay) {
  for (const size_t start : {size_t{16382}, size_t{16383}, size_t{16384}, size_t{16385}}) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
      // Line 63, the last of the first run, starts at `start`.
      std::string text;
      for (int k = 0; k < 62; ++k) text += "a" + end;
      text += std::string(start - text.size() - end.size(), 'x') + end;
      ASSERT_EQ(text.size(), start);
      for (int k = 0; k < 300; ++k) text += "b" + end;
      ASSERT_EQ(Read(text), SplitByHand(text)) << start << ::testing::PrintToString(end);
    }
  }
}

TEST(ReadingRulesTest, TextAfterCtrlZIsNotReadAndIsMarked) {
  const UnitText marked(
      "a\r\n\x1a\x1a"
      "b\r\n");
  ASSERT_EQ(marked.lines().size(), 1u);
  EXPECT_EQ(marked.lines()[0], "a");
  EXPECT_TRUE(marked.text_after_mark());
  EXPECT_EQ(marked.bytes(),
            "a\r\n\x1a\x1a"
            "b\r\n")
      << "the bytes are kept whole";
  EXPECT_FALSE(UnitText("a\r\n\x1a\x1a").text_after_mark());
}

// A short text's bytes sit inside the string that held them: the lines
// must still point into the text once it has moved.
TEST(ReadingRulesTest, LinesSurviveAMove) {
  UnitText read("b\na");
  const UnitText moved = std::move(read);
  EXPECT_THAT(LineSpan(moved.lines()).Views(), ElementsAreArray({"b", "a"}));
  EXPECT_EQ(moved.bytes(), "b\na");
}

TEST(ReadingRulesTest, MissingFileCannotBeOpened) {
  MemEnv env;
  SortOptions options;
  options.env = &env;
  try {
    SortRun run("missing.pas", options);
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

// The lines, read from a text with LF ends, are written with CR LF, with the
// permission bits asked for, leaving no temporary file.
TEST_P(WritingRules, EndsEveryLineWithCrLf) {
  std::string text;
  for (const std::string& line : GetParam().lines) text += line + "\n";
  const UnitText unit(text);
  MemEnv env;
  AtomicWrite how;
  how.mode = 0600;
  WriteFile(env, "out.pas", how, AsReadWriter(unit, LineEnds::kCrLf));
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

// The lines as read write back as the rules say, whether the writer can take
// the bytes as read in one go (the backup's) or must put each line's end
// (the sorted unit's, here with the block in its own order): with CR LF, and
// with their own ends (the bytes as read).
TEST_P(RewritingRules, WriteTheLinesAsRead) {
  const RewriteCase& c = GetParam();
  const UnitText unit(c.source);
  MemEnv env;
  WriteFile(env, "crlf.pas", AtomicWrite(), AsReadWriter(unit, LineEnds::kCrLf));
  EXPECT_EQ(env.GetFile("crlf.pas"), c.with_crlf);
  WriteFile(env, "kept.pas", AtomicWrite(), AsReadWriter(unit, LineEnds::kAsRead));
  EXPECT_EQ(env.GetFile("kept.pas"), c.source);
  const size_t count = unit.lines().size();
  if (count > 0) {
    BlockOrder in_place{Block(0, count - 1), IndexArray(count, count)};
    for (size_t k = 0; k < count; ++k) in_place.lines.Set(k, k);
    WriteFile(env, "crlf.pas", AtomicWrite(), SortedWriter(unit, in_place, LineEnds::kCrLf));
    EXPECT_EQ(env.GetFile("crlf.pas"), c.with_crlf) << "line by line";
    WriteFile(env, "kept.pas", AtomicWrite(), SortedWriter(unit, in_place, LineEnds::kAsRead));
    EXPECT_EQ(env.GetFile("kept.pas"), c.source) << "line by line";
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
                      RewriteCase{"OnlyPadding", "\x1a", ""},
                      RewriteCase{"TextAfterTheMark", "b\na\x1a\x1aX\r\n", "b\r\na\r\n"}),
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

// A unit whose block is sorted into an order scattered over the text, some
// lines too long to copy, gives the one text the rules give its lines, in
// order, each line with its end, however the writer cuts them up.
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
  const UnitText unit(source);
  const std::vector<std::string_view> lines = LineSpan(unit.lines()).Views();
  // The middle shuffled, as a sorted block lies scattered over the text.
  const size_t first = lines.size() / 4;
  const size_t after = lines.size() - lines.size() / 4;
  std::vector<size_t> middle(after - first);
  std::iota(middle.begin(), middle.end(), first);
  std::shuffle(middle.begin(), middle.end(), random);
  std::vector<std::string_view> written(lines.begin(), lines.begin() + first);
  for (size_t line : middle) written.push_back(lines[line]);
  written.insert(written.end(), lines.begin() + after, lines.end());
  BlockOrder order{Block(first, after - 1), IndexArray(middle.size(), lines.size())};
  for (size_t k = 0; k < middle.size(); ++k) order.lines.Set(k, middle[k]);
  for (LineEnds ends : {LineEnds::kCrLf, LineEnds::kAsRead}) {
    MemEnv env;
    WriteFile(env, "out.pas", AtomicWrite(), SortedWriter(unit, order, ends));
    EXPECT_EQ(env.GetFile("out.pas"), WrittenText(unit.bytes(), written, ends))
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

// The block's order is kept as the numbers of the unit's lines; the block
// list reads them from the unit, and the lines around the block stay.
TEST(BlockSortTest, KeepsTheLinesNumbers) {
  const UnitText unit("first\r\nsecond\r\nb\nA\ra\r\n");
  const BlockOrder order = SortBlock(unit, Block(2, 4), false);
  EXPECT_EQ((std::vector<std::uint64_t>{order.lines[0], order.lines[1], order.lines[2]}),
            (std::vector<std::uint64_t>{3, 4, 2}));
  EXPECT_THAT(BlockList(unit, order).Views(), ElementsAreArray({"A", "a", "b"}));
  MemEnv env;
  WriteFile(env, "u.pas", AtomicWrite(), SortedWriter(unit, order, LineEnds::kAsRead));
  EXPECT_EQ(env.GetFile("u.pas"), "first\r\nsecond\r\nA\ra\r\nb\n");
}

// Lines that compare equal keep their order; items move whole, by their
// first lines, and equal first lines keep their items' order.
TEST(BlockSortTest, IsStableAndMovesItemsWhole) {
  const UnitText unit("b\nB\na\nb\nA\n");
  EXPECT_THAT(BlockList(unit, SortBlock(unit, Block(0, 4), false)).Views(),
              ElementsAreArray({"a", "A", "b", "B", "b"}));
  DeclarationBlock items = Block(0, 4);
  items.items = {0, 2, 3};  // b B | a | b A
  EXPECT_THAT(BlockList(unit, SortBlock(unit, items, false)).Views(),
              ElementsAreArray({"a", "b", "B", "b", "A"}));
}

}  // namespace
}  // namespace quorvel
