#pragma once

// The interruptions blocked on a thread, so that they reach the thread that
// makes temporary files: on POSIX systems the signals that end a process,
// but the faults (interrupt_cleanup_posix.h); on Windows, whose Ctrl-C
// handler runs on a thread of its own, there is nothing to block.

#include <cstdint>

namespace quorvel {

// Blocks the interruptions for this thread while it lives.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  std::uint64_t saved_[16];  // the mask before (a sigset_t on POSIX systems)
};

}  // namespace quorvel
