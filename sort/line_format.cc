#include "line_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace quorvel {

TextExtent FindText(std::string_view contents) {
  size_t mark = contents.find(kEndOfFileMark);
  if (mark == std::string_view::npos) return {contents, false};
  bool padding_only = std::all_of(contents.begin() + static_cast<std::ptrdiff_t>(mark),
                                  contents.end(), [](char c) { return c == kEndOfFileMark; });
  return {contents.substr(0, mark), !padding_only};
}

namespace {

// The first CR or LF in [p, end), or end.
const char* FindLineEnd(const char* p, const char* end) {
  // Eight bytes at a time while none of them is below 14 (CR is 13, LF 10).
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (((word - kOnes * 14) & ~word & kHighs) == 0) continue;
    for (const char* q = p; q < p + 8; ++q) {
      if (*q == '\n' || *q == '\r') return q;
    }
  }
  for (; p < end; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return end;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Counting first lets the vector be allocated once, at its final size.
  size_t count = 0;
  for (const char* q = p; (q = FindLineEnd(q, end)) < end;) {
    ++count;
    q += (*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1;
  }
  std::vector<std::string_view> lines;
  lines.reserve(count + 1);
  while (p < end) {
    const char* eol = FindLineEnd(p, end);
    lines.emplace_back(p, static_cast<size_t>(eol - p));
    if (eol == end) break;
    p = eol + ((*eol == '\r' && eol + 1 < end && eol[1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string_view WrittenLineEnd(std::string_view source, std::string_view line, LineEnds ends) {
  if (ends == LineEnds::kCrLf) return kLineEnd;
  const std::less<const char*> before;
  const char* end = line.data() + line.size();
  const char* const source_end = source.data() + source.size();
  if (before(line.data(), source.data()) || before(source_end, end)) return kLineEnd;
  if (end == source_end || (*end != '\r' && *end != '\n')) return {};
  const size_t length = (*end == '\r' && end + 1 < source_end && end[1] == '\n') ? 2 : 1;
  return std::string_view(end, length);
}

std::string_view WrittenTail(std::string_view source, LineEnds ends) {
  if (ends == LineEnds::kCrLf) return {};
  return source.substr(FindText(source).text.size());
}

std::string WrittenText(std::string_view source, const std::vector<std::string_view>& lines,
                        LineEnds ends) {
  size_t size = 0;
  for (std::string_view line : lines) size += line.size() + kLineEnd.size();
  std::string text;
  text.reserve(std::max(size, source.size()));
  for (std::string_view line : lines) {
    text += line;
    text += WrittenLineEnd(source, line, ends);
  }
  text += WrittenTail(source, ends);
  return text;
}

}  // namespace quorvel
