// Where text ends and how lines are written back.
#include "pascal/line_format.h"

#include <algorithm>
#include <functional>

namespace quorvel {

TextExtent FindText(std::string_view contents) {
  size_t mark = contents.find(kEndOfFileMark);
  if (mark == std::string_view::npos) return {contents, false};
  // The test starts at the mark itself: "ab" and two marks give false, but a "c" after them gives
  // true.
  bool padding_only = std::all_of(contents.begin() + static_cast<std::ptrdiff_t>(mark),
                                  contents.end(), [](char c) { return c == kEndOfFileMark; });
  return {contents.substr(0, mark), !padding_only};
}

std::string_view WrittenLineEnd(std::string_view source, std::string_view line, LineEnds ends) {
  if (ends == LineEnds::kCrLf) return kLineEnd;
  // std::less orders pointers even into unrelated buffers, where a plain < promises no order.
  const std::less<const char*> before;
  const char* end = line.data() + line.size();
  const char* const source_end = source.data() + source.size();
  if (before(line.data(), source.data()) || before(source_end, end)) return kLineEnd;
  // The test against source_end comes first, so that *end is read only inside source. A last line
  // stopped by the end-of-file mark gets an empty end here.
  if (end == source_end || (*end != '\r' && *end != '\n')) return {};
  const size_t length = (*end == '\r' && end + 1 < source_end && end[1] == '\n') ? 2 : 1;
  return std::string_view(end, length);
}

std::string_view WrittenTail(std::string_view source, LineEnds ends) {
  if (ends == LineEnds::kCrLf) return {};
  // The text is a prefix of source, so its size is the offset of the first mark, or source.size()
  // without one, which leaves an empty tail.
  return source.substr(FindText(source).text.size());
}

}  // namespace quorvel
