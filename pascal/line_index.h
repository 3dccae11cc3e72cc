#pragma once

// The lines of a text as the offsets where they start.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "pascal/index_array.h"

namespace quorvel {

// The lines of one text, split as the constructor says, kept
// as the offsets where they start, each with the length of the line end
// before it in its two lowest bits. In a large unit (see large_unit.h)
// where every run of 64 lines spans less than 16 KiB, as in source code, an
// offset takes 2 bytes, counted from the start of its run; otherwise 4
// bytes, 8 for a text of 1 GiB or more (the offsets, shifted, no longer fit
// in 32 bits). So a line is found from a few numbers, without reading the
// text.
class LineIndex {
 public:
  // No lines.
  LineIndex() = default;
  // The lines of `text`, which must outlive the index. A line ends at CR
  // LF, at a lone LF, or at a CR that no LF follows, and its end is not part
  // of it; text after the last line end is one more line, so text that ends
  // with a line end has no empty last line, and empty text has no lines.
  // `wide` keeps 8-byte offsets for a text of any size. Throws
  // std::bad_alloc.
  explicit LineIndex(std::string_view text, bool wide = false);
  ~LineIndex();
  LineIndex(LineIndex&& other) noexcept { *this = std::move(other); }
  LineIndex& operator=(LineIndex&& other) noexcept;
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;

  // The number of lines.
  std::size_t size() const { return count_; }

  // Line i (i < size()), without its line end: a view into the text.
  [[gnu::always_inline]] std::string_view operator[](std::size_t i) const {
    const std::uint64_t begin = Start(i) >> kEndBits;
    const std::uint64_t next = Start(i + 1);
    const std::uint64_t end = (next >> kEndBits) - (next & kEndMask);
    return {text_.data() + begin, static_cast<std::size_t>(end - begin)};
  }

  // Ask ahead for where line i lies, then, once that is at hand, for its
  // bytes: lines read out of order are read faster so.
  void PrefetchPlace(std::size_t i) const {
    if (near_ != nullptr) {
      PrefetchAt(near_ + i);
    } else {
      starts_.Prefetch(i);
    }
  }
  void PrefetchText(std::size_t i) const {
    const char* const text = text_.data();
    const std::uint64_t begin = Start(i) >> kEndBits;
    const std::uint64_t end = Start(i + 1) >> kEndBits;
    PrefetchAt(text + begin);
    PrefetchAt(text + end - 1);
  }

  // The text the lines were split from.
  std::string_view text() const { return text_; }

  // True when the offsets take 8 bytes each.
  bool wide() const { return near_ == nullptr && starts_.wide(); }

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
  // Offsets of 2 bytes are counted from the start of a run of this many
  // lines, 2^kRunBits, and hold less than 2^kNearBits.
  static constexpr unsigned kRunBits = 6;
  static constexpr unsigned kNearBits = 16 - kEndBits;

  // Entry i as starts_ would hold it: the offset, shifted, and the length
  // of the line end before it.
  [[gnu::always_inline]] std::uint64_t Start(std::size_t i) const {
    if (near_ != nullptr) return runs_[i >> kRunBits] + near_[i];
    return starts_[i];
  }
  // Makes the 2-byte offsets from starts_, and lets starts_ go, when every
  // run of lines spans less than 2^kNearBits bytes.
  void MakeNear();
  void FreeNear();

  std::string_view text_;
  IndexArray starts_;  // where each line starts, then the text's size; empty with near_
  std::vector<std::uint64_t> runs_;  // with near_: where each run starts, shifted
  std::uint16_t* near_ = nullptr;    // with near_: each entry from its run's start
  std::size_t count_ = 0;
};

}  // namespace quorvel
