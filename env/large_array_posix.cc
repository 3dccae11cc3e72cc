// Memory for large arrays on POSIX systems, in huge pages where the system
// has them (MADV_HUGEPAGE).
#include "env/large_array.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace quorvel {
namespace {

// Smaller amounts come from the heap: huge pages only pay off for more.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocateLarge(std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugePage) {
    // Mapped on a huge page's boundary, so that every whole 2 MiB of it can
    // be one: more is mapped, and what lies outside is given back.
    const std::size_t mapped = bytes + kHugePage;
    void* memory =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(memory, aligned - start);
    const std::uintptr_t end = aligned + bytes;
    if (start + mapped > end) ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
    // Only a request: without huge pages the memory is still there.
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void FreeLarge(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugePage) {
    ::munmap(memory, bytes);
    return;
  }
#endif
  (void)bytes;
  std::free(memory);
}

void AdviseHugePages(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto begin = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

}  // namespace quorvel
