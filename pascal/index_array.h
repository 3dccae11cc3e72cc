#pragma once

// Arrays of indexes, 4 or 8 bytes each as their bound allows.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorvel {

// Asks for the memory at p ahead of its use. (GCC may drop its own
// prefetch where the address comes from memory; this stays.)
inline void PrefetchAt(const void* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
  __builtin_prefetch(p);
#endif
}

// A fixed number of unsigned numbers, each below a bound given when the
// array is made: 4 bytes each when that bound allows (up to 2^32), else 8.
// The memory comes from AllocateLarge (huge pages where there are some).
class IndexArray {
 public:
  // No numbers.
  IndexArray() = default;
  // `count` numbers, each below `bound`, not initialised. Throws
  // std::bad_alloc when there is no memory.
  IndexArray(std::size_t count, std::uint64_t bound);
  ~IndexArray();
  IndexArray(IndexArray&& other) noexcept { *this = std::move(other); }
  IndexArray& operator=(IndexArray&& other) noexcept;
  IndexArray(const IndexArray&) = delete;
  IndexArray& operator=(const IndexArray&) = delete;

  // The number of numbers.
  std::size_t size() const { return size_; }
  // True when the numbers take 8 bytes each.
  bool wide() const { return wide_; }

  // Number i (i < size()).
  [[gnu::always_inline]] std::uint64_t operator[](std::size_t i) const {
    return wide_ ? static_cast<const std::uint64_t*>(data_)[i]
                 : static_cast<const std::uint32_t*>(data_)[i];
  }
  // Sets number i (i < size()) to value, which must be below the bound.
  void Set(std::size_t i, std::uint64_t value) {
    if (wide_) {
      static_cast<std::uint64_t*>(data_)[i] = value;
    } else {
      static_cast<std::uint32_t*>(data_)[i] = static_cast<std::uint32_t>(value);
    }
  }

  // Asks ahead for number i (i < size()).
  void Prefetch(std::size_t i) const {
    PrefetchAt(static_cast<const char*>(data_) + i * (wide_ ? 8 : 4));
  }

  // The numbers as 4-byte ones, or nullptr when they take 8.
  std::uint32_t* Narrow() { return wide_ ? nullptr : static_cast<std::uint32_t*>(data_); }
  // The numbers as 8-byte ones, or nullptr when they take 4.
  std::uint64_t* Wide() { return wide_ ? static_cast<std::uint64_t*>(data_) : nullptr; }

 private:
  std::size_t Bytes() const { return size_ * (wide_ ? 8 : 4); }

  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool wide_ = false;
};

}  // namespace quorvel
