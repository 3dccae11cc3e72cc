// Arrays of indexes, 4 or 8 bytes each as their bound allows.
#include "pascal/index_array.h"

#include "env/large_array.h"

namespace quorvel {

// A bound of exactly 2^32 still gets 4-byte entries, since the largest index below it is 2^32 - 1;
// 2^32 + 1 is the first to get 8.
IndexArray::IndexArray(std::size_t count, std::uint64_t bound)
    : size_(count), wide_(bound > (std::uint64_t{1} << 32)) {
  data_ = AllocateLarge(Bytes());
}

IndexArray::~IndexArray() {
  if (data_ != nullptr) FreeLarge(data_, Bytes());
}

IndexArray& IndexArray::operator=(IndexArray&& other) noexcept {
  if (this != &other) {
    // Freed before size_ and wide_ change, because Bytes() must still give the old block's size.
    if (data_ != nullptr) FreeLarge(data_, Bytes());
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    wide_ = std::exchange(other.wide_, false);
  }
  return *this;
}

}  // namespace quorvel
