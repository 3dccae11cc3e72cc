#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "index_array.h"

namespace quorvel {

// The lines of one text, split by the reading rules (see SplitLines), kept
// as the offsets where they start: 4 bytes a line, 8 for a text of 4 GiB or
// more. A line's end is found from where the next line starts.
class LineIndex {
 public:
  // No lines.
  LineIndex() = default;
  // The lines of `text`, which must outlive the index; `wide` keeps 8-byte
  // offsets for a text of any size. Throws std::bad_alloc.
  explicit LineIndex(std::string_view text, bool wide = false);

  // The number of lines.
  std::size_t size() const { return count_; }

  // Line i (i < size()), without its line end: a view into the text.
  [[gnu::always_inline]] std::string_view operator[](std::size_t i) const {
    const auto begin = static_cast<std::size_t>(starts_[i]);
    auto end = static_cast<std::size_t>(starts_[i + 1]);
    // A line holds neither CR nor LF, so what ends it is its line end.
    const char* text = text_.data();
    if (end > begin && text[end - 1] == '\n') --end;
    if (end > begin && text[end - 1] == '\r') --end;
    return {text + begin, end - begin};
  }

  // Ask ahead for where line i lies, then, once that is at hand, for its
  // bytes: lines read out of order are read faster so.
  void PrefetchPlace(std::size_t i) const { starts_.Prefetch(i); }
  void PrefetchText(std::size_t i) const {
    const char* const text = text_.data();
    const std::uint64_t begin = starts_[i];
    const std::uint64_t end = starts_[i + 1];
    PrefetchAt(text + begin);
    PrefetchAt(text + end - 1);
  }

  // The text the lines were split from.
  std::string_view text() const { return text_; }

  // True when the offsets take 8 bytes each.
  bool wide() const { return starts_.wide(); }

 private:
  std::string_view text_;
  IndexArray starts_;  // where each line starts, then the text's size
  std::size_t count_ = 0;
};

}  // namespace quorvel
