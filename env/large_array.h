#pragma once

// Memory for large arrays, in huge pages where there are some.

#include <cstddef>
#include <new>
#include <type_traits>

namespace quorvel {

// Memory for large arrays. Where the system has them, it asks for huge
// pages, so that the first touch of each 2 MiB costs one page fault rather
// than 512. Throws std::bad_alloc when there is no memory.
void* AllocateLarge(std::size_t bytes);
// Returns memory that AllocateLarge(bytes) gave.
void FreeLarge(void* memory, std::size_t bytes);

// Asks for huge pages for the whole 2 MiB pages within [memory, memory +
// bytes), memory not yet touched (a large vector's or string's, just
// reserved). Only a request: nothing changes where the system has none.
void AdviseHugePages(void* memory, std::size_t bytes);

// A fixed number of trivially copyable T, not initialised, in memory from
// AllocateLarge. Throws std::bad_alloc when there is no memory.
template <typename T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit LargeArray(std::size_t count)
      : data_(static_cast<T*>(AllocateLarge(count * sizeof(T)))), size_(count) {}
  ~LargeArray() { FreeLarge(data_, size_ * sizeof(T)); }
  LargeArray(const LargeArray&) = delete;
  LargeArray& operator=(const LargeArray&) = delete;

  T* data() { return data_; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }

 private:
  T* data_;
  std::size_t size_;
};

}  // namespace quorvel
