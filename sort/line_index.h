#pragma once

// The lines of a text as the offsets where they start.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sort/index_array.h"

namespace quorvel {

// The lines of one text, split by the reading rules (see SplitLines), kept
// as the offsets where they start, each with the length of the line end
// before it in its two lowest bits: 4 bytes a line, 8 for a text of 1 GiB or
// more (the offsets, shifted, no longer fit in 32 bits). So a line is found
// from two numbers, without reading the text.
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
    const std::uint64_t begin = starts_[i] >> kEndBits;
    const std::uint64_t next = starts_[i + 1];
    const std::uint64_t end = (next >> kEndBits) - (next & kEndMask);
    return {text_.data() + begin, static_cast<std::size_t>(end - begin)};
  }

  // Ask ahead for where line i lies, then, once that is at hand, for its
  // bytes: lines read out of order are read faster so.
  void PrefetchPlace(std::size_t i) const { starts_.Prefetch(i); }
  void PrefetchText(std::size_t i) const {
    const char* const text = text_.data();
    const std::uint64_t begin = starts_[i] >> kEndBits;
    const std::uint64_t end = starts_[i + 1] >> kEndBits;
    PrefetchAt(text + begin);
    PrefetchAt(text + end - 1);
  }

  // The text the lines were split from.
  std::string_view text() const { return text_; }

  // True when the offsets take 8 bytes each.
  bool wide() const { return starts_.wide(); }

  // The bound of every number the index keeps for a text of `text_size`
  // bytes: the offsets, shifted, with a line end's length below them. It
  // decides whether they take 4 bytes or 8 (see IndexArray).
  static constexpr std::uint64_t OffsetBound(std::uint64_t text_size) {
    return (text_size + 1) << kEndBits;
  }

 private:
  // Each offset is shifted left by kEndBits, the line end's length below it.
  static constexpr unsigned kEndBits = 2;
  static constexpr std::uint64_t kEndMask = (1u << kEndBits) - 1;

  std::string_view text_;
  IndexArray starts_;  // where each line starts, then the text's size
  std::size_t count_ = 0;
};

}  // namespace quorvel
