#pragma once

// The lines of a text as the offsets where they start.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "sort/index_array.h"

namespace quorvel {

// The lines of one text, split by the reading rules (see SplitLines), kept
// as the offsets where they start. Where every run of 256 lines spans less
// than 64 KiB, as in source code, an offset takes 2 bytes, counted from the
// start of its run, and a line's end is found from the line end before the
// next line's start. Otherwise each offset takes 4 bytes, 8 for a text of
// 1 GiB or more, with the length of the line end before it in its two
// lowest bits.
class LineIndex {
 public:
  // No lines.
  LineIndex() = default;
  // The lines of `text`, which must outlive the index; `wide` keeps 8-byte
  // offsets for a text of any size. Throws std::bad_alloc.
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
    if (near_ != nullptr) {
      const std::uint64_t begin = Near(i);
      const std::uint64_t next = Near(i + 1);
      return {text_.data() + begin, static_cast<std::size_t>(next - EndBefore(next) - begin)};
    }
    const std::uint64_t begin = starts_[i] >> kEndBits;
    const std::uint64_t next = starts_[i + 1];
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
    const std::uint64_t begin = near_ != nullptr ? Near(i) : starts_[i] >> kEndBits;
    const std::uint64_t end = near_ != nullptr ? Near(i + 1) : starts_[i + 1] >> kEndBits;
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
  // lines, 2^kRunBits.
  static constexpr unsigned kRunBits = 8;

  // Where entry i starts, from the 2-byte offsets.
  [[gnu::always_inline]] std::uint64_t Near(std::size_t i) const {
    return runs_[i >> kRunBits] + near_[i];
  }
  // The length of the line end that ends right before `offset`: CR LF, CR,
  // LF, or none (the text's end, after a last line without one).
  [[gnu::always_inline]] std::uint64_t EndBefore(std::uint64_t offset) const {
    const char* const text = text_.data();
    if (offset == 0) return 0;
    if (text[offset - 1] == '\n') return offset >= 2 && text[offset - 2] == '\r' ? 2 : 1;
    return text[offset - 1] == '\r' ? 1 : 0;
  }
  // Makes the 2-byte offsets from starts_, and lets starts_ go, when every
  // run of lines spans less than 64 KiB.
  void MakeNear();
  void FreeNear();

  std::string_view text_;
  IndexArray starts_;              // where each line starts, then the text's size; empty with near_
  IndexArray runs_;                // with near_: where each run of lines starts
  std::uint16_t* near_ = nullptr;  // each entry's start from its run's, or nullptr
  std::size_t count_ = 0;
};

}  // namespace quorvel
