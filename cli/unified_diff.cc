#include "unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <dtl/dtl.hpp>
#include <functional>
#include <ostream>
#include <vector>

namespace quorvel {
namespace {

// Lines of context around each change; changes closer than twice this share
// a hunk.
constexpr size_t kContext = 3;
// Stretches of at most this many line pairs (lines before times lines after)
// get a shortest edit script; its cost grows with that product.
constexpr size_t kExactPairs = size_t{1} << 16;
// Texts of at most this many lines in all are compared by their text even
// when copies are known, so that equal lines count as equal.
constexpr size_t kNumberedByText = size_t{1} << 16;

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

// A stretch still to compare: lines [a_begin, a_end) against [b_begin, b_end).
struct Stretch {
  size_t a_begin, a_end, b_begin, b_end;
};

// Each line as a number, equal numbers for equal lines, so that comparing
// and counting lines costs no more than comparing numbers.
using Ids = std::vector<uint32_t>;

// Numbers the lines of `a` and `b` alike; returns how many distinct lines
// there are. An open-addressing table, for speed: a diff of a million lines
// looks up two million, in an order that jumps all over memory. Each slot
// holds 32 bits of its line's hash beside its number, so that a probe reads
// the text of a line only when those match, and the slots of a batch of
// lines are fetched ahead.
size_t Number(const Lines& a, const Lines& b, Ids* a_ids, Ids* b_ids) {
  size_t size = 16;
  // At most two thirds full, when every line differs from every other.
  while (2 * size < 3 * (a.size() + b.size())) size *= 2;
  const size_t mask = size - 1;
  std::vector<uint64_t> slots(size, 0);  // hash's high half << 32 | 1 + number; 0: empty
  std::vector<std::string_view> firsts;  // the first line of each number
  const std::hash<std::string_view> hash;
  constexpr size_t kBatch = 16;
  auto number = [&](const Lines& lines, Ids* out) {
    out->reserve(lines.size());
    size_t hashes[kBatch];
    for (size_t start = 0; start < lines.size(); start += kBatch) {
      const size_t n = std::min(kBatch, lines.size() - start);
      for (size_t k = 0; k < n; ++k) {
        hashes[k] = hash(lines[start + k]);
        __builtin_prefetch(&slots[hashes[k] & mask]);
      }
      for (size_t k = 0; k < n; ++k) {
        const std::string_view line = lines[start + k];
        const uint64_t tag = static_cast<uint64_t>(hashes[k] >> 32) << 32;
        size_t slot = hashes[k] & mask;
        for (;; slot = (slot + 1) & mask) {
          const uint64_t held = slots[slot];
          if (held == 0) {
            firsts.push_back(line);
            slots[slot] = tag | firsts.size();
            out->push_back(static_cast<uint32_t>(firsts.size() - 1));
            break;
          }
          if ((held & ~uint64_t{0xffffffff}) == tag && firsts[(held & 0xffffffff) - 1] == line) {
            out->push_back(static_cast<uint32_t>((held & 0xffffffff) - 1));
            break;
          }
        }
      }
    }
  };
  number(a, a_ids);
  number(b, b_ids);
  return firsts.size();
}

// Finds the changes from `a` to `b`, in order, adjacent ones merged.
class Differ {
 public:
  Differ(const Lines& a, const Lines& b) {
    const size_t distinct = Number(a, b, &a_, &b_);
    counts_.resize(distinct);
  }

  std::vector<Change> Run() {
    // A stack instead of recursion: splitting can nest as deep as the input
    // is long. Stretches are pushed last first, so they come out in order.
    std::vector<Stretch> todo = {{0, a_.size(), 0, b_.size()}};
    while (!todo.empty()) {
      Stretch s = todo.back();
      todo.pop_back();
      Compare(s, &todo);
    }
    return std::move(changes_);
  }

 private:
  void Compare(Stretch s, std::vector<Stretch>* todo) {
    while (s.a_begin < s.a_end && s.b_begin < s.b_end && a_[s.a_begin] == b_[s.b_begin]) {
      ++s.a_begin;
      ++s.b_begin;
    }
    while (s.a_begin < s.a_end && s.b_begin < s.b_end && a_[s.a_end - 1] == b_[s.b_end - 1]) {
      --s.a_end;
      --s.b_end;
    }
    const size_t na = s.a_end - s.a_begin, nb = s.b_end - s.b_begin;
    if (na == 0 || nb == 0) {
      Add({s.a_begin, s.a_end, s.b_begin, s.b_end});
    } else if (na * nb <= kExactPairs) {
      CompareExactly(s);
    } else {
      std::vector<std::pair<size_t, size_t>> anchors = UniqueAnchors(s);
      if (anchors.empty()) {
        Add({s.a_begin, s.a_end, s.b_begin, s.b_end});
        return;
      }
      // The stretches between anchors, pushed last first.
      size_t a_end = s.a_end, b_end = s.b_end;
      for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
        todo->push_back({it->first + 1, a_end, it->second + 1, b_end});
        a_end = it->first;
        b_end = it->second;
      }
      todo->push_back({s.a_begin, a_end, s.b_begin, b_end});
    }
  }

  // A shortest edit script for the stretch.
  void CompareExactly(const Stretch& s) {
    Ids a(a_.begin() + static_cast<std::ptrdiff_t>(s.a_begin),
          a_.begin() + static_cast<std::ptrdiff_t>(s.a_end));
    Ids b(b_.begin() + static_cast<std::ptrdiff_t>(s.b_begin),
          b_.begin() + static_cast<std::ptrdiff_t>(s.b_end));
    dtl::Diff<uint32_t, Ids> diff(a, b);
    diff.compose();
    size_t i = s.a_begin, j = s.b_begin, change_i = i, change_j = j;
    for (const auto& [line, info] : diff.getSes().getSequence()) {
      if (info.type == dtl::SES_COMMON) {
        if (change_i != i || change_j != j) Add({change_i, i, change_j, j});
        change_i = ++i;
        change_j = ++j;
      } else if (info.type == dtl::SES_DELETE) {
        ++i;
      } else {
        ++j;
      }
    }
    if (change_i != i || change_j != j) Add({change_i, i, change_j, j});
  }

  // The lines that occur exactly once on each side of the stretch, as pairs
  // of indexes: the longest run of them whose order both sides share.
  std::vector<std::pair<size_t, size_t>> UniqueAnchors(const Stretch& s) {
    for (size_t i = s.a_begin; i < s.a_end; ++i) ++counts_[a_[i]].in_a;
    for (size_t j = s.b_begin; j < s.b_end; ++j) {
      Count& c = counts_[b_[j]];
      ++c.in_b;
      c.b = j;
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = s.a_begin; i < s.a_end; ++i) {
      const Count& c = counts_[a_[i]];
      if (c.in_a == 1 && c.in_b == 1) pairs.emplace_back(i, c.b);
    }
    // Ready for the next stretch.
    for (size_t i = s.a_begin; i < s.a_end; ++i) counts_[a_[i]] = {};
    for (size_t j = s.b_begin; j < s.b_end; ++j) counts_[b_[j]] = {};
    // Longest increasing run of the b indexes, by patience sorting: tops[k]
    // is the pair ending the best run of length k + 1 found so far.
    std::vector<size_t> tops, previous(pairs.size());
    for (size_t p = 0; p < pairs.size(); ++p) {
      auto pos = std::lower_bound(tops.begin(), tops.end(), pairs[p].second,
                                  [&](size_t t, size_t b) { return pairs[t].second < b; });
      previous[p] = pos == tops.begin() ? pairs.size() : *(pos - 1);
      if (pos == tops.end()) {
        tops.push_back(p);
      } else {
        *pos = p;
      }
    }
    std::vector<std::pair<size_t, size_t>> anchors(tops.size());
    for (size_t p = tops.empty() ? pairs.size() : tops.back(), k = tops.size(); k > 0;
         p = previous[p]) {
      anchors[--k] = pairs[p];
    }
    return anchors;
  }

  void Add(const Change& c) {
    if (!changes_.empty() && changes_.back().a_end == c.a_begin &&
        changes_.back().b_end == c.b_begin) {
      changes_.back().a_end = c.a_end;
      changes_.back().b_end = c.b_end;
    } else {
      changes_.push_back(c);
    }
  }

  // How often a line occurs in each side of a stretch, and where in `b`.
  struct Count {
    uint32_t in_a = 0, in_b = 0;
    size_t b = 0;
  };

  Ids a_, b_;
  std::vector<Count> counts_;  // by line number; all zero between stretches
  std::vector<Change> changes_;
};

// The changes from `na` lines to `nb` lines when line j of the second is a
// copy of line copies[j] of the first, or of none (see WriteUnifiedDiff):
// the copies in the longest run whose order both share stay, every other
// line changes. O(n log n), no text read.
std::vector<Change> ChangesByCopies(size_t na, size_t nb, const std::vector<uint32_t>& copies) {
  // Where each line of the first went.
  std::vector<uint32_t> to(na, kNoCopy);
  for (size_t j = 0; j < std::min(nb, copies.size()); ++j) {
    if (copies[j] != kNoCopy) to[copies[j]] = static_cast<uint32_t>(j);
  }
  // Longest increasing run of `to`, by patience sorting: tops[k] is the line
  // ending the best run of length k + 1 found so far, top_to[k] where it went.
  std::vector<uint32_t> tops, top_to, previous(na, kNoCopy);
  for (size_t i = 0; i < na; ++i) {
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
  size_t a_end = na, b_end = nb;
  for (uint32_t i = tops.empty() ? kNoCopy : tops.back();; i = previous[i]) {
    const size_t a_begin = i == kNoCopy ? 0 : i + 1, b_begin = i == kNoCopy ? 0 : to[i] + 1;
    if (a_begin != a_end || b_begin != b_end) changes.push_back({a_begin, a_end, b_begin, b_end});
    if (i == kNoCopy) break;
    a_end = i;
    b_end = to[i];
  }
  std::reverse(changes.begin(), changes.end());
  return changes;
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

// Appends lines [begin, end) of `lines` to *out, each after `mark`, handing
// *out to `flush` whenever it grows past kPieceSize.
void AppendLines(std::string* out, char mark, const Lines& lines, size_t begin, size_t end,
                 const std::function<void(std::string*)>& flush) {
  for (size_t k = begin; k < end; ++k) {
    *out += mark;
    *out += lines[k];
    if (lines[k].back() != '\n') *out += "\n\\ No newline at end of file\n";
    if (out->size() >= kPieceSize) flush(out);
  }
}

// `name` as a header line gives it, so that patch(1) reads it back whole: in
// double quotes with C escapes when it holds a control character or begins
// with a quote; followed by a TAB, which ends it, when it holds a space; as it
// is otherwise (a backslash, as in a Windows path, stays as it is).
std::string HeaderName(std::string_view name) {
  const bool quote =
      (!name.empty() && name.front() == '"') || std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
      });
  if (!quote) {
    return name.find(' ') == std::string_view::npos ? std::string(name) : std::string(name) + '\t';
  }
  std::string quoted = "\"";
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                static_cast<char>('0' + ((byte >> 3) & 7)),
                                static_cast<char>('0' + (byte & 7)), '\0'};
          quoted += octal;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + '"';
}

// The diff of UnifiedDiff, handed to `flush` in pieces: each time, *out
// holds the next piece, and `flush` may take it and clear it.
void Diff(std::string_view name, std::string_view before, std::string_view after,
          const std::vector<uint32_t>* copies, std::string* out,
          const std::function<void(std::string*)>& flush) {
  if (before == after) return;
  const Lines a = SplitAfterLineFeeds(before), b = SplitAfterLineFeeds(after);
  const std::vector<Change> changes = copies && a.size() + b.size() > kNumberedByText
                                          ? ChangesByCopies(a.size(), b.size(), *copies)
                                          : Differ(a, b).Run();

  const std::string header_name = HeaderName(name);
  *out += "--- " + header_name + "\n+++ " + header_name + "\n";
  for (size_t c = 0; c < changes.size();) {
    size_t last = c;
    while (last + 1 < changes.size() &&
           changes[last + 1].a_begin - changes[last].a_end <= 2 * kContext) {
      ++last;
    }
    // The lines around the changes are common to both sides.
    const size_t lead = std::min(kContext, changes[c].a_begin);
    const size_t trail = std::min(kContext, a.size() - changes[last].a_end);
    const size_t a_start = changes[c].a_begin - lead, b_start = changes[c].b_begin - lead;
    const size_t a_stop = changes[last].a_end + trail, b_stop = changes[last].b_end + trail;
    *out += "@@ -";
    AppendRange(*out, a_start + 1, a_stop - a_start);
    *out += " +";
    AppendRange(*out, b_start + 1, b_stop - b_start);
    *out += " @@\n";
    size_t done = a_start;
    for (size_t k = c; k <= last; ++k) {
      AppendLines(out, ' ', a, done, changes[k].a_begin, flush);
      AppendLines(out, '-', a, changes[k].a_begin, changes[k].a_end, flush);
      AppendLines(out, '+', b, changes[k].b_begin, changes[k].b_end, flush);
      done = changes[k].a_end;
    }
    AppendLines(out, ' ', a, done, a_stop, flush);
    c = last + 1;
  }
  flush(out);
}

}  // namespace

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after) {
  std::string out;
  Diff(name, before, after, nullptr, &out, [](std::string*) {});
  return out;
}

void WriteUnifiedDiff(std::ostream& stream, std::string_view name, std::string_view before,
                      std::string_view after, const std::vector<uint32_t>* copies) {
  std::string piece;
  piece.reserve(2 * kPieceSize);
  Diff(name, before, after, copies, &piece, [&](std::string* out) {
    stream.write(out->data(), static_cast<std::streamsize>(out->size()));
    out->clear();
  });
}

}  // namespace quorvel
