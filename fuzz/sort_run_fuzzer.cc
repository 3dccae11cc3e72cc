// Fuzzes the sort run in memory: read, scan, sort and write. Whatever the
// bytes, it must not crash, must keep every line, must leave the lines
// outside the block alone, must order the block as the comparison does,
// keeping lines that compare equal in their order, must move its items
// (declarations and comments over several lines) whole or refuse the unit
// with nothing written, must keep the author's groups when asked (blank
// lines, comments, region markers and the items under comments in place,
// each run between them sorted on its own), must leave each unmovable item
// in place with the same items above it, and a second run must change
// nothing. A run whose n-th write fails must leave the unit as it
// was, the backup old or whole, and no temporary file. A unit that begins like
// a form file is its own form file, and its class is sought by the form-file
// and ancestor modes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "env/error.h"
#include "helpers/mem_env.h"
#include "order/line_order.h"
#include "pascal/declaration_block.h"
#include "pascal/form_file.h"
#include "pascal/line_format.h"
#include "pascal/text_encoding.h"
#include "sort/backup_name.h"
#include "sort/block_locator.h"
#include "sort/sort_form_unit.h"
#include "tests/support/fault_env.h"
#include "tests/support/split_lines.h"

namespace {

using quorvel::MemEnv;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The file as the writing rules would write lines.
std::string Written(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += quorvel::kLineEnd;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the comparison, the grouping and which write fails;
  // the rest is the unit.
  if (size == 0) return 0;
  const bool natural = data[0] & 1;
  const bool groups = data[0] & 2;
  const int failing_write = data[0] >> 2;
  const std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string unit = "dir/Unit1.pas";
  const std::string backup = quorvel::BackupName(unit);

  const std::optional<std::string> form_class = quorvel::FormClassName(contents);
  if (form_class) Check(!form_class->empty() && contents.find(*form_class) != std::string::npos);

  MemEnv env;
  env.SetFile(unit, contents);
  quorvel::SortOptions options;
  options.env = &env;
  options.natural = natural;
  options.grouping = groups ? quorvel::Grouping::kKeepGroups : quorvel::Grouping::kWholeBlock;
  const std::string form_file = "dir/Unit1.dfm";
  if (form_class) {
    env.SetFile(form_file, contents);
    options.form_file = true;
    options.ancestors = {"TFrame"};
  }
  const size_t files = env.FileCount();

  quorvel::TextExtent extent = quorvel::FindText(contents);
  const std::vector<std::string_view> before = quorvel::testing::SplitLines(extent.text);
  bool sorted;
  try {
    sorted = quorvel::SortFormUnit(unit, options);
  } catch (const quorvel::BlockRefused& e) {
    // A refusal names the unit and a line of it, and writes nothing.
    const std::string message = e.what();
    Check(message.starts_with(unit + ":"));
    const size_t line = std::strtoul(message.c_str() + unit.size() + 1, nullptr, 10);
    Check(line >= 1 && line <= before.size());
    Check(env.FileCount() == files && env.GetFile(unit) == contents);
    return 0;
  } catch (const quorvel::Error&) {
    // Text after the end-of-file mark, which only line ends as read keep.
    Check(extent.text_after_mark);
    Check(env.FileCount() == files && env.GetFile(unit) == contents);
    quorvel::SortOptions kept = options;
    kept.keep_line_ends = true;
    kept.backup = false;
    try {
      Check(quorvel::SortFormUnit(unit, kept));
    } catch (const quorvel::BlockRefused&) {
      // The sort would move an unmovable item, which is judged after the mark.
      Check(env.FileCount() == files && env.GetFile(unit) == contents);
      return 0;
    }
    const std::string tail = contents.substr(extent.text.size());
    Check(env.GetFile(unit)->size() == contents.size() && env.GetFile(unit)->ends_with(tail));
    return 0;
  }
  // The block as the run found it, from the unit as read.
  MemEnv as_read;
  if (form_class) as_read.SetFile(form_file, contents);
  const std::optional<quorvel::DeclarationBlock> block =
      quorvel::LocateDeclarationBlock(as_read, unit, before, options);
  Check(sorted == block.has_value());
  if (!sorted) {
    Check(env.FileCount() == files && env.GetFile(unit) == contents);
    return 0;
  }
  Check(env.FileCount() == files + 1);
  Check(env.GetFile(backup) == Written(before));

  const std::string first = *env.GetFile(unit);
  const std::vector<std::string_view> after = quorvel::testing::SplitLines(first);
  Check(after.size() == before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (i < block->first || i > block->last) Check(after[i] == before[i]);
  }
  // The block is its items, whole, in the order of their first lines, and
  // items whose first lines compare equal in the order they were in; with
  // the author's groups, each run between the items that stay on its own,
  // compared without leading blanks and TABs.
  const quorvel::LineOrder order(quorvel::DetectEncoding(before), natural);
  std::vector<size_t> starts = block->items;
  if (starts.empty()) {
    for (size_t k = 0; k < block->size(); ++k) starts.push_back(k);
  }
  Check(starts[0] == 0 && std::is_sorted(starts.begin(), starts.end()) &&
        starts.back() < block->size());
  std::vector<std::vector<std::string_view>> items;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : block->size();
    Check(starts[k] < end);
    items.emplace_back(before.begin() + std::ptrdiff_t(block->first + starts[k]),
                       before.begin() + std::ptrdiff_t(block->first + end));
  }
  // Which items stay: none in the whole block.
  auto stripped = [](std::string_view line) {
    return line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
  };
  auto item_at = [&](size_t start) {
    const size_t k =
        static_cast<size_t>(std::find(starts.begin(), starts.end(), start) - starts.begin());
    Check(k < items.size());
    return k;
  };
  std::vector<bool> stays(items.size());
  for (const quorvel::MarkedItem& marked : block->marked) {
    const size_t k = item_at(marked.start);
    // What each kind holds, by its first line.
    const std::string_view head = items[k][0];
    const std::string_view text = head.substr(
        std::min<size_t>(std::find_if(head.begin(), head.end(),
                                      [](char c) { return static_cast<unsigned char>(c) > ' '; }) -
                             head.begin(),
                         head.size()));
    if (marked.kind == quorvel::ItemKind::kBlank) {
      Check(items[k].size() == 1 && std::all_of(head.begin(), head.end(), [](char c) {
              return static_cast<unsigned char>(c) <= ' ';
            }));
    } else {
      Check(text.starts_with('{') || text.starts_with("(*") || text.starts_with("//"));
      if (marked.kind == quorvel::ItemKind::kRegion) Check(text.starts_with("{%"));
    }
    if (groups) {
      stays[k] = true;
      if (marked.kind == quorvel::ItemKind::kComment && k + 1 < items.size()) stays[k + 1] = true;
    }
  }
  // An unmovable item keeps its place, with the same lines above it.
  for (const quorvel::UnmovableItem& unmovable : block->unmovable) {
    const size_t k = item_at(unmovable.start);
    const size_t first_line = block->first + unmovable.start;
    const size_t end_line = first_line + items[k].size();
    std::vector<std::string_view> x(before.begin(), before.begin() + std::ptrdiff_t(end_line));
    std::vector<std::string_view> y(after.begin(), after.begin() + std::ptrdiff_t(end_line));
    Check(std::equal(x.begin() + std::ptrdiff_t(first_line), x.end(),
                     y.begin() + std::ptrdiff_t(first_line)));
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    Check(x == y);
  }
  for (size_t begin = 0; begin < items.size();) {
    size_t end = begin;
    while (end < items.size() && !stays[end]) ++end;
    std::stable_sort(items.begin() + std::ptrdiff_t(begin), items.begin() + std::ptrdiff_t(end),
                     [&](const auto& x, const auto& y) {
                       return groups ? order.Compare(stripped(x[0]), stripped(y[0])) < 0
                                     : order.Compare(x[0], y[0]) < 0;
                     });
    begin = end + 1;
  }
  std::vector<std::string_view> expected;
  for (const auto& item : items) expected.insert(expected.end(), item.begin(), item.end());
  Check(std::equal(expected.begin(), expected.end(), after.begin() + std::ptrdiff_t(block->first),
                   after.begin() + std::ptrdiff_t(block->last) + 1));
  std::vector<std::string_view> a(before), b(after);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  Check(a == b);

  // Sorting the sorted unit again moves nothing.
  Check(quorvel::SortFormUnit(unit, options));
  Check(env.GetFile(unit) == first);
  Check(env.GetFile(backup) == first);

  // Line ends kept, no backup: every byte outside the block stays, and the
  // block's lines move with their own ends into the same order.
  env.SetFile(unit, contents);
  Check(env.RemoveFile(backup).ok());
  quorvel::SortOptions kept_options = options;
  kept_options.keep_line_ends = true;
  kept_options.backup = false;
  // A lone CR that the order puts before an empty line ending in LF would
  // read back as one CR LF with it: such a run is refused, writing nothing.
  bool kept_sorted = true;
  try {
    Check(quorvel::SortFormUnit(unit, kept_options));
  } catch (const quorvel::BlockRefused& e) {
    Check(std::string(e.what()).ends_with("the empty line the sort puts after it"));
    Check(env.GetFile(unit) == contents);
    kept_sorted = false;
  }
  if (kept_sorted) {
    Check(!env.GetFile(backup));
    const std::string kept = *env.GetFile(unit);
    const size_t span_begin = static_cast<size_t>(before[block->first].data() - contents.data());
    const size_t span_end =
        block->last + 1 < before.size()
            ? static_cast<size_t>(before[block->last + 1].data() - contents.data())
            : extent.text.size();
    Check(kept.size() == contents.size());
    Check(kept.compare(0, span_begin, contents, 0, span_begin) == 0);
    Check(kept.compare(span_end, std::string::npos, contents, span_end) == 0);
    std::string kept_span = kept.substr(span_begin, span_end - span_begin);
    std::string read_span = contents.substr(span_begin, span_end - span_begin);
    // Lines in, lines out: the unit reads back as the lines written.
    Check(quorvel::testing::SplitLines(quorvel::FindText(kept).text) == after);
    std::sort(kept_span.begin(), kept_span.end());
    std::sort(read_span.begin(), read_span.end());
    Check(kept_span == read_span);
  }
  env.SetFile(backup, Written(before));

  // A failed write loses nothing and leaves nothing behind.
  env.SetFile(unit, contents);
  env.SetFile(backup, "old");
  quorvel::testing::FaultEnv failing(&env);
  failing.FailAt(quorvel::testing::Step::kAnyWrite, failing_write);
  options.env = &failing;
  try {
    Check(quorvel::SortFormUnit(unit, options));
    Check(env.GetFile(unit) == first && env.GetFile(backup) == Written(before));
  } catch (const quorvel::Error& e) {
    Check(std::string(e.what()) == "Stream write error");
    Check(env.GetFile(unit) == contents);
    Check(env.GetFile(backup) == "old" || env.GetFile(backup) == Written(before));
  }
  Check(env.FileCount() == files + 1);
  return 0;
}
