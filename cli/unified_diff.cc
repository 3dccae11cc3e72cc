#include "unified_diff.h"

#include <dtl/dtl.hpp>

namespace quorvel {
namespace {

// Lines of context around each change; changes closer than twice this share
// a hunk.
constexpr size_t kContext = 3;

// Appends a hunk header's range: "start,count", ",count" left out for one
// line, and an empty range given as the line before it.
void AppendRange(std::string& out, size_t first, size_t count) {
  out += std::to_string(count == 0 ? first - 1 : first);
  if (count != 1) {
    out += ',';
    out += std::to_string(count);
  }
}

}  // namespace

std::string UnifiedDiff(std::string_view name, const std::vector<std::string_view>& before,
                        const std::vector<std::string_view>& after) {
  if (before == after) return {};
  // dtl finds the shortest edit script; the hunks are grouped here, as GNU
  // diff groups them.
  dtl::Diff<std::string_view, std::vector<std::string_view>> diff(before, after);
  diff.compose();
  const auto& script = diff.getSes().getSequence();

  std::vector<size_t> changes;
  for (size_t k = 0; k < script.size(); ++k) {
    if (script[k].second.type != dtl::SES_COMMON) changes.push_back(k);
  }

  std::string out = "--- " + std::string(name) + "\n+++ " + std::string(name) + "\n";
  size_t before_line = 1, after_line = 1;  // the line numbers at script position `done`
  size_t done = 0;
  for (size_t c = 0; c < changes.size();) {
    size_t last = c;
    while (last + 1 < changes.size() && changes[last + 1] - changes[last] - 1 <= 2 * kContext) {
      ++last;
    }
    const size_t begin = changes[c] > kContext ? changes[c] - kContext : 0;
    const size_t end = std::min(script.size(), changes[last] + kContext + 1);
    for (; done < begin; ++done) {
      ++before_line;
      ++after_line;
    }
    size_t before_count = 0, after_count = 0;
    std::string body;
    for (size_t k = begin; k < end; ++k) {
      const auto& [line, info] = script[k];
      const char mark = info.type == dtl::SES_ADD ? '+' : info.type == dtl::SES_DELETE ? '-' : ' ';
      before_count += mark != '+';
      after_count += mark != '-';
      body += mark;
      body += line;
      body += '\n';
    }
    out += "@@ -";
    AppendRange(out, before_line, before_count);
    out += " +";
    AppendRange(out, after_line, after_count);
    out += " @@\n";
    out += body;
    before_line += before_count;
    after_line += after_count;
    done = end;
    c = last + 1;
  }
  return out;
}

}  // namespace quorvel
