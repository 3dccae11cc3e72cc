#pragma once

// Where text ends (Ctrl-Z) and how lines are written back.

#include <string>
#include <string_view>

namespace quorvel {

// The byte that marks the end of the text (Ctrl-Z).
inline constexpr char kEndOfFileMark = '\x1a';

// Where the text of a file's contents ends.
struct TextExtent {
  std::string_view text;         // the contents before the first end-of-file mark
  bool text_after_mark = false;  // a byte other than the mark follows that mark
};

// Finds the text in `contents`: all of it, or what precedes the first
// end-of-file mark. Marks that only padding marks follow end the text quietly.
TextExtent FindText(std::string_view contents);

// The line end every written line gets, the last one included.
inline constexpr std::string_view kLineEnd = "\r\n";

// How a list of lines is written back.
enum class LineEnds {
  kCrLf,    // each line, the last one included, followed by CR LF (kLineEnd)
  kAsRead,  // each line followed by the end it was read with; the bytes after
            // the text (an end-of-file padding) kept after the last line
};

// The line end written after `line`. With kAsRead and a `line` that is a view
// into `source`, as LineIndex(FindText(source).text) gives it: the end that
// follows it there ("\r\n", "\n", "\r", or "" for a last line without one).
// Otherwise kLineEnd.
std::string_view WrittenLineEnd(std::string_view source, std::string_view line, LineEnds ends);

// What is written after the last line: with kAsRead, the bytes of `source`
// after its text (see FindText); with kCrLf, nothing.
std::string_view WrittenTail(std::string_view source, LineEnds ends);

}  // namespace quorvel
