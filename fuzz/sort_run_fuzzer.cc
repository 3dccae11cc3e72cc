// Fuzzes the sort run in memory: read, scan, sort and write. Whatever the
// bytes, it must not crash, must keep every line, must leave the lines
// outside the block alone, and a second run must change nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sort/backup_name.h"
#include "sort/declaration_block.h"
#include "sort/error.h"
#include "sort/line_format.h"
#include "sort/mem_env.h"
#include "sort/sort_form_unit.h"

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
  // The first byte picks the comparison; the rest is the unit.
  if (size == 0) return 0;
  const bool natural = data[0] & 1;
  const std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string unit = "dir/Unit1.pas";
  const std::string backup = quorvel::BackupName(unit);

  MemEnv env;
  env.SetFile(unit, contents);
  quorvel::SortOptions options;
  options.env = &env;
  options.natural = natural;

  quorvel::TextExtent extent = quorvel::FindText(contents);
  bool sorted;
  try {
    sorted = quorvel::SortFormUnit(unit, options);
  } catch (const quorvel::Error&) {
    // The only refusal possible here; it writes nothing.
    Check(extent.text_after_mark);
    Check(env.FileCount() == 1 && env.GetFile(unit) == contents);
    return 0;
  }
  Check(!extent.text_after_mark);
  const std::vector<std::string_view> before = quorvel::SplitLines(extent.text);
  std::optional<quorvel::DeclarationBlock> block = quorvel::FindDeclarationBlock(before);
  Check(sorted == block.has_value());
  if (!sorted) {
    Check(env.FileCount() == 1 && env.GetFile(unit) == contents);
    return 0;
  }
  Check(env.FileCount() == 2);
  Check(env.GetFile(backup) == Written(before));

  const std::string first = *env.GetFile(unit);
  const std::vector<std::string_view> after = quorvel::SplitLines(first);
  Check(after.size() == before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    if (i < block->first || i > block->last) Check(after[i] == before[i]);
  }
  std::vector<std::string_view> a(before), b(after);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  Check(a == b);

  // Sorting the sorted unit again moves nothing.
  Check(quorvel::SortFormUnit(unit, options));
  Check(env.GetFile(unit) == first);
  Check(env.GetFile(backup) == first);
  return 0;
}
