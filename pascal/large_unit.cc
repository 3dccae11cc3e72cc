// The gate of the large-unit machinery, and the tests' way through it.
#include "pascal/large_unit.h"

#include <atomic>

namespace quorvel {
namespace {

std::atomic<UnitPath> forced{UnitPath::kBySize};

}  // namespace

bool TakesLargePath(std::size_t lines) {
  switch (forced.load(std::memory_order_relaxed)) {
    case UnitPath::kPlain:
      return false;
    case UnitPath::kLarge:
      return true;
    case UnitPath::kBySize:
      break;
  }
  return lines >= kLargeUnitLines;
}

ForcedUnitPath::ForcedUnitPath(UnitPath path)
    : before_(forced.exchange(path, std::memory_order_relaxed)) {}

ForcedUnitPath::~ForcedUnitPath() { forced.store(before_, std::memory_order_relaxed); }

}  // namespace quorvel
