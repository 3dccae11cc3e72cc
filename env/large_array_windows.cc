// Memory for large arrays on Windows: from the heap, without huge pages.
#include "env/large_array.h"

#include <cstdlib>
#include <new>

namespace quorvel {

void* AllocateLarge(std::size_t bytes) {
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void FreeLarge(void* memory, std::size_t) { std::free(memory); }

void AdviseHugePages(void*, std::size_t) {}

}  // namespace quorvel
