// Which line of the unit as read each line of the sorted text copies, for
// the diff.
#include "cli/line_copies.h"

#include <string_view>

#include "pascal/line_format.h"

namespace quorvel {

std::vector<uint32_t> LineCopies(const SortRun& run) {
  const std::string_view source = run.Source();
  const LineSpan lines = run.Lines();
  const bool as_read = run.Ends() == LineEnds::kAsRead;

  // Taken in the order read, so that the text is read from start to end: for
  // each line, whether it is written with an LF, and, when it is written as
  // read and is a whole line of Source() split after LF (one that starts
  // there and ends with an LF), the number of that line.
  std::vector<uint32_t> whole(lines.size(), kNoCopy);
  std::vector<bool> written_with_line_feed(lines.size(), !as_read);
  uint32_t number = 0;
  bool starts = true;
  for (size_t t = 0; t < lines.size(); ++t) {
    const std::string_view end = WrittenLineEnd(source, lines[t], LineEnds::kAsRead);
    const bool ends = !end.empty() && end.back() == '\n';
    if (starts && ends && (as_read || end == kLineEnd)) whole[t] = number;
    if (as_read) written_with_line_feed[t] = ends;
    number += ends ? 1 : 0;
    starts = ends;
  }

  // The written lines, in order: a whole line of the new text written as
  // read is a copy of that line as read.
  std::vector<uint32_t> copies;
  copies.reserve(number);
  starts = true;
  for (size_t t : run.SortedIndexes()) {
    const bool ends = written_with_line_feed[t];
    if (ends) copies.push_back(starts ? whole[t] : kNoCopy);
    starts = ends;
  }
  return copies;
}

}  // namespace quorvel
