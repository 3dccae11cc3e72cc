// What writes a unit's lines: gathered in pieces on the pool, appended in
// order.
#include "sort/line_writers.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "env/parallel.h"
#include "pascal/line_span.h"

namespace quorvel {
namespace {

// Written lines are gathered in pieces of this many lines, several at once.
constexpr size_t kPieceLines = 1024;
// A line this long is written from where it lies, not copied.
constexpr size_t kLongLine = 1 << 20;
// Lines to write are asked for ahead: where each lies this many lines
// ahead, then its bytes half as many.
constexpr size_t kReadAhead = 32;

// What writes the lines of `parts`, in order, each followed by its line end
// by `ends`, then the tail; ends as read and the tail come from `source`.
FileProducer LinesWriter(std::initializer_list<LineSpan> parts, LineEnds ends,
                         std::string_view source) {
  return [parts = std::vector<LineSpan>(parts), ends, source](WritableFile& file) {
    // A sorted block's lines lie scattered over the text, so gathering them
    // is the work: pieces of lines are gathered a round at a time, each into
    // a buffer of its own, several at once, then appended in order.
    std::vector<LineSpan> pieces;
    for (const LineSpan& part : parts) {
      for (size_t at = 0; at < part.size(); at += kPieceLines) {
        pieces.push_back(part.subspan(at, std::min(kPieceLines, part.size() - at)));
      }
    }
    size_t lines = 0;
    for (const LineSpan& part : parts) lines += part.size();
    const size_t mean_line = source.size() / std::max<size_t>(1, lines);
    // The lines of a short unit lie in the cache already.
    const bool ask_ahead = lines >= parallel::kParallelItems;
    // Copies the lines of `piece` with their ends into `bytes`, each asked
    // for ahead; false, at once, when a line is too long to copy.
    const auto gather = [&](const LineSpan& piece, std::string& bytes) {
      bytes.clear();
      // Room for a piece of lines of the mean length, and a quarter more:
      // growing by doubling would leave freed buffers in each thread's heap.
      bytes.reserve(std::min(kLongLine, piece.size() * (mean_line + 2) * 5 / 4));
      for (size_t k = 0; k < piece.size(); ++k) {
        if (ask_ahead && k + kReadAhead < piece.size()) piece.PrefetchPlace(k + kReadAhead);
        if (ask_ahead && k + kReadAhead / 2 < piece.size()) {
          piece.PrefetchText(k + kReadAhead / 2);
        }
        const std::string_view line = piece[k];
        if (line.size() >= kLongLine) return false;
        const std::string_view end = WrittenLineEnd(source, line, ends);
        if (end.data() == line.data() + line.size()) {
          bytes.append(line.data(), line.size() + end.size());  // the end as read, after it
        } else {
          bytes += line;
          bytes += end;
        }
      }
      return true;
    };
    // Appends data, if any: it may have no bytes to point to.
    const auto append = [&](std::string_view data) {
      return data.empty() ? Status() : file.Append(data);
    };
    // A piece with a line too long to copy goes line by line, from where it lies.
    const auto append_by_line = [&](const LineSpan& piece) {
      for (std::string_view line : piece) {
        Status status = append(line);
        if (status.ok()) status = append(WrittenLineEnd(source, line, ends));
        if (!status.ok()) return status;
      }
      return Status();
    };
    // Too few lines for the pool: one buffer, filled again for each piece.
    const size_t round = lines < parallel::kParallelItems
                             ? std::min<size_t>(1, pieces.size())
                             : std::min(std::max<size_t>(1, parallel::Workers()), pieces.size());
    std::vector<std::string> buffers(round);
    std::vector<char> gathered(round);  // not vector<bool>: written from several threads
    // Each round gathers on several threads when the text is long, though a
    // round alone holds too few lines to count as much work.
    for (size_t first = 0; first < pieces.size(); first += round) {
      const size_t count = std::min(round, pieces.size() - first);
      parallel::ForEach(count, lines,
                        [&](size_t k) { gathered[k] = gather(pieces[first + k], buffers[k]); });
      for (size_t k = 0; k < count; ++k) {
        Status status = gathered[k] ? append(buffers[k]) : append_by_line(pieces[first + k]);
        if (!status.ok()) return status;
      }
    }
    return append(WrittenTail(source, ends));
  };
}

// True when writing the lines of `unit` by `ends` gives its bytes back, byte
// for byte: either they keep their ends, or all had CR LF, the last one too,
// with nothing after it.
bool WritesBytesAsRead(const UnitText& unit, LineEnds ends) {
  if (ends == LineEnds::kAsRead) return true;
  const LineIndex& lines = unit.lines();
  const std::string_view source = unit.bytes();
  const char* p = source.data();
  const char* const end = p + source.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view entry = lines[i];
    if (entry.data() != p) return false;
    p += entry.size();
    if (end - p < 2 || p[0] != '\r' || p[1] != '\n') return false;
    p += 2;
  }
  return p == end;
}

}  // namespace

FileProducer AsReadWriter(const UnitText& unit, LineEnds ends) {
  if (WritesBytesAsRead(unit, ends)) {
    // The bytes as read are the bytes to write: in one go.
    return [source = unit.bytes()](WritableFile& file) {
      return source.empty() ? Status() : file.Append(source);
    };
  }
  return LinesWriter({LineSpan(unit.lines())}, ends, unit.bytes());
}

FileProducer SortedWriter(const UnitText& unit, const BlockOrder& order, LineEnds ends) {
  const LineSpan lines(unit.lines());
  const DeclarationBlock& block = order.block;
  return LinesWriter(
      {lines.subspan(0, block.first), BlockList(unit, order), lines.subspan(block.last + 1)}, ends,
      unit.bytes());
}

}  // namespace quorvel
