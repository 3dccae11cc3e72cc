// Unified diffs as GNU diff -u prints them, with git's function context.
#include "cli/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <dtl/dtl.hpp>
#include <functional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/quoted_name.h"
#include "pascal/declaration_block.h"

namespace quorvel {
namespace {

// Stretches of at most this many line pairs (lines before times lines after)
// get a shortest edit script; its cost grows with that product.
constexpr size_t kExactPairs = size_t{1} << 16;

using Lines = std::vector<std::string_view>;

// Splits text after each LF; a last line without one is a line too.
Lines SplitAfterLineFeeds(std::string_view text) {
  Lines lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

// Lines [a_begin, a_end) of `before` replaced by lines [b_begin, b_end) of
// `after`; either side may be empty, not both.
struct Change {
  size_t a_begin, a_end, b_begin, b_end;
};

// Lines [a_begin, a_end) of `a` against [b_begin, b_end) of `b`.
struct Stretch {
  size_t a_begin, a_end, b_begin, b_end;
};

// The changes in a stretch by a shortest edit script, lines compared by
// their text.
std::vector<Change> ShortestScript(const Lines& a, const Lines& b, const Stretch& s) {
  // Each line as a number, equal numbers for equal lines.
  std::unordered_map<std::string_view, uint32_t> numbers;
  auto number = [&](const Lines& lines, size_t begin, size_t end) {
    std::vector<uint32_t> ids;
    for (size_t k = begin; k < end; ++k) {
      ids.push_back(numbers.emplace(lines[k], static_cast<uint32_t>(numbers.size())).first->second);
    }
    return ids;
  };
  const std::vector<uint32_t> a_ids = number(a, s.a_begin, s.a_end);
  const std::vector<uint32_t> b_ids = number(b, s.b_begin, s.b_end);
  dtl::Diff<uint32_t, std::vector<uint32_t>> diff(a_ids, b_ids);
  diff.compose();
  std::vector<Change> changes;
  size_t i = s.a_begin, j = s.b_begin, change_i = i, change_j = j;
  for (const auto& [line, info] : diff.getSes().getSequence()) {
    if (info.type == dtl::SES_COMMON) {
      if (change_i != i || change_j != j) changes.push_back({change_i, i, change_j, j});
      change_i = ++i;
      change_j = ++j;
    } else if (info.type == dtl::SES_DELETE) {
      ++i;
    } else {
      ++j;
    }
  }
  if (change_i != i || change_j != j) changes.push_back({change_i, i, change_j, j});
  return changes;
}

// The changes in a stretch when line j of `after` is a copy of line
// copies[j] of `before`, or of none (see WriteUnifiedDiff): the copies in the
// longest run whose order both sides share stay, every other line changes.
// O(n log n), no text read.
std::vector<Change> ChangesByCopies(const Stretch& s, const std::vector<uint32_t>& copies) {
  // Where each line of `before` in the stretch went, if into it.
  std::vector<uint32_t> to(s.a_end, kNoCopy);
  for (size_t j = s.b_begin; j < std::min(s.b_end, copies.size()); ++j) {
    if (copies[j] >= s.a_begin && copies[j] < s.a_end) to[copies[j]] = static_cast<uint32_t>(j);
  }
  // Longest increasing run of `to`, by patience sorting: tops[k] is the line
  // ending the best run of length k + 1 found so far, top_to[k] where it went.
  std::vector<uint32_t> tops, top_to, previous(s.a_end, kNoCopy);
  for (size_t i = s.a_begin; i < s.a_end; ++i) {
    if (to[i] == kNoCopy) continue;
    const auto pos = top_to.empty() || top_to.back() < to[i]
                         ? top_to.end()
                         : std::lower_bound(top_to.begin(), top_to.end(), to[i]);
    const size_t k = static_cast<size_t>(pos - top_to.begin());
    previous[i] = k == 0 ? kNoCopy : tops[k - 1];
    if (pos == top_to.end()) {
      tops.push_back(static_cast<uint32_t>(i));
      top_to.push_back(to[i]);
    } else {
      tops[k] = static_cast<uint32_t>(i);
      top_to[k] = to[i];
    }
  }
  // The lines that stay, last first; the stretches between them change.
  std::vector<Change> changes;
  size_t a_end = s.a_end, b_end = s.b_end;
  for (uint32_t i = tops.empty() ? kNoCopy : tops.back();; i = previous[i]) {
    const size_t a_begin = i == kNoCopy ? s.a_begin : i + 1;
    const size_t b_begin = i == kNoCopy ? s.b_begin : to[i] + 1;
    if (a_begin != a_end || b_begin != b_end) changes.push_back({a_begin, a_end, b_begin, b_end});
    if (i == kNoCopy) break;
    a_end = i;
    b_end = to[i];
  }
  std::reverse(changes.begin(), changes.end());
  return changes;
}

// The changes from `a` to `b`, in order: past the lines they share at the
// start and at the end, a shortest edit script when the rest is small, else
// the copies' longest common run, else the rest replaced whole.
std::vector<Change> Changes(const Lines& a, const Lines& b, const std::vector<uint32_t>* copies) {
  Stretch s = {0, a.size(), 0, b.size()};
  while (s.a_begin < s.a_end && s.b_begin < s.b_end && a[s.a_begin] == b[s.b_begin]) {
    ++s.a_begin;
    ++s.b_begin;
  }
  while (s.a_begin < s.a_end && s.b_begin < s.b_end && a[s.a_end - 1] == b[s.b_end - 1]) {
    --s.a_end;
    --s.b_end;
  }
  const size_t na = s.a_end - s.a_begin, nb = s.b_end - s.b_begin;
  if (na == 0 && nb == 0) return {};
  if (na == 0 || nb == 0) return {{s.a_begin, s.a_end, s.b_begin, s.b_end}};
  if (na * nb <= kExactPairs) return ShortestScript(a, b, s);
  if (copies) return ChangesByCopies(s, *copies);
  return {{s.a_begin, s.a_end, s.b_begin, s.b_end}};
}

// Appends a hunk header's range: "start,count", ",count" left out for one
// line, and an empty range given as the line before it.
void AppendRange(std::string& out, size_t first, size_t count) {
  out += std::to_string(count == 0 ? first - 1 : first);
  if (count != 1) {
    out += ',';
    out += std::to_string(count);
  }
}

// Output is handed on in pieces of about this size.
constexpr size_t kPieceSize = size_t{1} << 20;

// The colours of a diff, as git's defaults.
constexpr const char* kBold = "\033[1m";
constexpr const char* kCyan = "\033[36m";
constexpr const char* kRed = "\033[31m";
constexpr const char* kGreen = "\033[32m";
constexpr const char* kReset = "\033[m";

// `line` without its line end (LF, CR LF, or a CR a lone CR joined).
std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Appends lines [begin, end) of `lines` to *out, each after `mark`, in
// `color` (none when null; the reset then comes before the line end), handing
// *out to `flush` whenever it grows past kPieceSize.
void AppendLines(std::string* out, char mark, const char* color, const Lines& lines, size_t begin,
                 size_t end, const std::function<void(std::string*)>& flush) {
  for (size_t k = begin; k < end; ++k) {
    const std::string_view line = lines[k];
    if (color) {
      const std::string_view text = WithoutLineEnd(line);
      *out += color;
      *out += mark;
      *out += text;
      *out += kReset;
      *out += line.substr(text.size());
    } else {
      *out += mark;
      *out += line;
    }
    if (line.back() != '\n') *out += "\n\\ No newline at end of file\n";
    if (out->size() >= kPieceSize) flush(out);
  }
}

// Git's function context for a hunk whose first change is line `first` of
// `lines`: the nearest class line at or above it, cut to 80 bytes.
std::string_view FunctionContext(const Lines& lines, size_t first) {
  for (size_t k = std::min(first, lines.size()); k-- > 0;) {
    if (DeclaresClass(lines[k])) return WithoutLineEnd(lines[k]).substr(0, 80);
  }
  return {};
}

// `name` as a header line gives it, so that patch(1) reads it back whole:
// quoted (QuotedName), then followed by a TAB, which ends it, when it holds a
// space.
std::string HeaderName(std::string_view name) {
  return QuotedName(name) + (name.find(' ') == std::string_view::npos ? "" : "\t");
}

// The diff of WriteUnifiedDiff, handed to `flush` in pieces: each time, *out
// holds the next piece, and `flush` may take it and clear it.
void Diff(std::string_view name, std::string_view before, std::string_view after,
          const std::vector<uint32_t>* copies, const DiffStyle& style, std::string* out,
          const std::function<void(std::string*)>& flush) {
  if (before == after) return;
  const Lines a = SplitAfterLineFeeds(before), b = SplitAfterLineFeeds(after);
  const std::vector<Change> changes = Changes(a, b, copies);
  const size_t context = style.context;
  const char* bold = style.color ? kBold : "";
  const char* reset = style.color ? kReset : "";

  const std::string header_name = HeaderName(name);
  *out += bold + ("--- " + header_name) + reset + "\n" + bold + "+++ " + header_name + reset + "\n";
  for (size_t c = 0; c < changes.size();) {
    size_t last = c;
    while (last + 1 < changes.size() &&
           changes[last + 1].a_begin - changes[last].a_end <= 2 * context) {
      ++last;
    }
    // The lines around the changes are common to both sides.
    const size_t lead = std::min(context, changes[c].a_begin);
    const size_t trail = std::min(context, a.size() - changes[last].a_end);
    const size_t a_start = changes[c].a_begin - lead, b_start = changes[c].b_begin - lead;
    const size_t a_stop = changes[last].a_end + trail, b_stop = changes[last].b_end + trail;
    *out += style.color ? kCyan : "";
    *out += "@@ -";
    AppendRange(*out, a_start + 1, a_stop - a_start);
    *out += " +";
    AppendRange(*out, b_start + 1, b_stop - b_start);
    *out += " @@";
    *out += reset;
    if (const std::string_view function = FunctionContext(a, changes[c].a_begin);
        !function.empty()) {
      *out += ' ';
      *out += function;
    }
    *out += '\n';
    size_t done = a_start;
    const char* red = style.color ? kRed : nullptr;
    const char* green = style.color ? kGreen : nullptr;
    for (size_t k = c; k <= last; ++k) {
      AppendLines(out, ' ', nullptr, a, done, changes[k].a_begin, flush);
      AppendLines(out, '-', red, a, changes[k].a_begin, changes[k].a_end, flush);
      AppendLines(out, '+', green, b, changes[k].b_begin, changes[k].b_end, flush);
      done = changes[k].a_end;
    }
    AppendLines(out, ' ', nullptr, a, done, a_stop, flush);
    c = last + 1;
  }
  flush(out);
}

}  // namespace

void WriteUnifiedDiff(std::ostream& stream, std::string_view name, std::string_view before,
                      std::string_view after, const std::vector<uint32_t>* copies,
                      const DiffStyle& style) {
  std::string piece;
  piece.reserve(2 * kPieceSize);
  Diff(name, before, after, copies, style, &piece, [&](std::string* out) {
    stream.write(out->data(), static_cast<std::streamsize>(out->size()));
    out->clear();
  });
}

}  // namespace quorvel
