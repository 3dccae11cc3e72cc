#include "unified_diff.h"

#include <dtl/dtl.hpp>

namespace quorvel {
namespace {

// "a,b" as a hunk header gives a range; ",1" is left out.
void AppendRange(std::string& out, long long start, long long count) {
  out += std::to_string(start);
  if (count != 1) {
    out += ',';
    out += std::to_string(count);
  }
}

}  // namespace

std::string UnifiedDiff(std::string_view name, const std::vector<std::string_view>& before,
                        const std::vector<std::string_view>& after) {
  if (before == after) return {};
  using Sequence = std::vector<std::string_view>;
  dtl::Diff<std::string_view, Sequence> diff(before, after);
  diff.compose();
  diff.composeUnifiedHunks();

  std::string out;
  out += "--- ";
  out += name;
  out += "\n+++ ";
  out += name;
  out += '\n';
  for (const auto& hunk : diff.getUniHunks()) {
    out += "@@ -";
    AppendRange(out, hunk.b == 0 ? hunk.a - 1 : hunk.a, hunk.b);
    out += " +";
    AppendRange(out, hunk.d == 0 ? hunk.c - 1 : hunk.c, hunk.d);
    out += " @@\n";
    for (const auto* part : {&hunk.common[0], &hunk.change, &hunk.common[1]}) {
      for (const auto& [line, info] : *part) {
        out += info.type == dtl::SES_ADD ? '+' : info.type == dtl::SES_DELETE ? '-' : ' ';
        out += line;
        out += '\n';
      }
    }
  }
  return out;
}

}  // namespace quorvel
