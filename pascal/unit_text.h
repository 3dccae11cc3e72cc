#pragma once

// The unit as read: its bytes, whole, and its lines (the line list).

#include <memory>
#include <string>
#include <string_view>

#include "pascal/line_index.h"
#include "pascal/text_encoding.h"

namespace quorvel {

// A unit's bytes as read and its lines, split by the reading rules (see
// line_format.h): the line list, entry i being lines()[i]. A value that
// moves cheaply; the lines stay valid across a move, and as long as it.
class UnitText {
 public:
  // No bytes, no lines.
  UnitText() = default;
  // The lines of `bytes`, which the text keeps. Throws std::bad_alloc.
  explicit UnitText(std::string bytes);

  // The bytes, whole (an end-of-file padding included).
  std::string_view bytes() const { return bytes_ ? std::string_view(*bytes_) : std::string_view(); }

  // The line list: every line of the text, in order, without its line end.
  const LineIndex& lines() const { return lines_; }

  // True when the bytes hold text after an end-of-file mark (see FindText):
  // the lines end at the mark, and only writing with line ends as read
  // keeps what follows it.
  bool text_after_mark() const { return text_after_mark_; }

  // True when every byte, an end-of-file padding included, is ASCII.
  bool ascii() const { return ascii_; }

  // How the lines read as characters (see DetectEncoding).
  TextEncoding encoding() const { return encoding_; }

 private:
  std::unique_ptr<const std::string> bytes_;  // on the heap: lines_ points into it
  LineIndex lines_;
  bool text_after_mark_ = false;
  bool ascii_ = true;
  TextEncoding encoding_ = TextEncoding::kUtf8;
};

}  // namespace quorvel
