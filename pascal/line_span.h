#pragma once

// A cheap view of lines, whatever holds them.

#include <compare>
#include <cstddef>
#include <iterator>
#include <span>  // std::dynamic_extent
#include <string_view>
#include <vector>

#include "pascal/index_array.h"
#include "pascal/line_index.h"

namespace quorvel {

// A view of lines, for reading: views of their own, the lines of a
// LineIndex, or those lines picked by number. It refers to what it was made
// from, which must outlive it, and copies cheaply.
class LineSpan {
 public:
  using value_type = std::string_view;
  class Iterator;
  using iterator = Iterator;
  using const_iterator = Iterator;

  // No lines.
  LineSpan() = default;
  // The views given: `count` of them at `views`, or those of a vector.
  LineSpan(const std::string_view* views, std::size_t count) : views_(views), size_(count) {}
  LineSpan(const std::vector<std::string_view>& views)  // NOLINT: implicit by design
      : LineSpan(views.data(), views.size()) {}
  // Every line of `lines`.
  LineSpan(const LineIndex& lines)  // NOLINT: implicit by design
      : index_(&lines), size_(lines.size()) {}
  // Line picks[k] of `lines` as line k.
  LineSpan(const LineIndex& lines, const IndexArray& picks)
      : index_(&lines), picks_(&picks), size_(picks.size()) {}

  // The number of lines.
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Line i (i < size()).
  [[gnu::always_inline]] std::string_view operator[](std::size_t i) const {
    i += first_;
    if (views_ != nullptr) return views_[i];
    return (*index_)[picks_ != nullptr ? static_cast<std::size_t>((*picks_)[i]) : i];
  }

  // Ask ahead for where line i (i < size()) lies, then, once that is at
  // hand, for its bytes, for lines read out of order.
  void PrefetchPlace(std::size_t i) const {
    i += first_;
    if (views_ != nullptr) {
      PrefetchAt(views_ + i);
    } else {
      index_->PrefetchPlace(picks_ != nullptr ? static_cast<std::size_t>((*picks_)[i]) : i);
    }
  }
  void PrefetchText(std::size_t i) const {
    i += first_;
    if (views_ != nullptr) {
      PrefetchAt(views_[i].data());
    } else {
      index_->PrefetchText(picks_ != nullptr ? static_cast<std::size_t>((*picks_)[i]) : i);
    }
  }

  // Sets out[j], for each j < count, to line position(j): where each lies
  // is asked for first, then its bytes, then all are read, so that lines
  // scattered in memory are read together rather than one after another.
  template <typename Position>
  void Fetch(std::size_t count, const Position& position, std::string_view* out) const {
    for (std::size_t j = 0; j < count; ++j) PrefetchPlace(position(j));
    for (std::size_t j = 0; j < count; ++j) PrefetchText(position(j));
    for (std::size_t j = 0; j < count; ++j) out[j] = (*this)[position(j)];
  }

  // The first and the last line (the span must not be empty).
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size_ - 1]; }

  // Lines offset to offset + count - 1 (all from offset on by default);
  // offset <= size(), and count no more than remain.
  LineSpan subspan(std::size_t offset, std::size_t count = std::dynamic_extent) const {
    LineSpan part = *this;
    part.first_ += offset;
    part.size_ = count == std::dynamic_extent ? size_ - offset : count;
    return part;
  }

  // The index whose lines these are, all of them in its order; otherwise
  // nullptr.
  const LineIndex* WholeIndex() const {
    const bool whole = index_ != nullptr && picks_ == nullptr && first_ == 0;
    return whole && size_ == index_->size() ? index_ : nullptr;
  }

  // The lines as views of their own.
  std::vector<std::string_view> Views() const;

  // Walks the lines in order, each read as it is reached; it holds a copy
  // of the span, so it outlives the span it came from.
  Iterator begin() const;
  Iterator end() const;

 private:
  const std::string_view* views_ = nullptr;
  const LineIndex* index_ = nullptr;
  const IndexArray* picks_ = nullptr;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

class LineSpan::Iterator {
 public:
  using iterator_concept = std::random_access_iterator_tag;
  using iterator_category = std::input_iterator_tag;
  using value_type = std::string_view;
  using reference = std::string_view;
  using difference_type = std::ptrdiff_t;

  Iterator() = default;
  Iterator(const LineSpan& lines, std::size_t i) : lines_(lines), i_(i) {}
  std::string_view operator*() const { return lines_[i_]; }
  std::string_view operator[](difference_type n) const {
    return lines_[i_ + static_cast<std::size_t>(n)];
  }
  Iterator& operator++() { return ++i_, *this; }
  Iterator operator++(int) { return Iterator(lines_, i_++); }
  Iterator& operator--() { return --i_, *this; }
  Iterator operator--(int) { return Iterator(lines_, i_--); }
  Iterator& operator+=(difference_type n) { return i_ += static_cast<std::size_t>(n), *this; }
  Iterator& operator-=(difference_type n) { return i_ -= static_cast<std::size_t>(n), *this; }
  friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
  friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
  friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const Iterator& a, const Iterator& b) {
    return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
  }
  friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }
  friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.i_ <=> b.i_; }

 private:
  LineSpan lines_;
  std::size_t i_ = 0;
};

inline LineSpan::Iterator LineSpan::begin() const { return Iterator(*this, 0); }
inline LineSpan::Iterator LineSpan::end() const { return Iterator(*this, size_); }

inline std::vector<std::string_view> LineSpan::Views() const {
  std::vector<std::string_view> views;
  views.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) views.push_back((*this)[i]);
  return views;
}

}  // namespace quorvel
