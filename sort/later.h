#pragma once

// Work run on a thread of its own, with interruptions blocked there.

#include <future>
#include <optional>
#include <thread>

#ifndef _WIN32
#include "sort/interrupt_cleanup_posix.h"
#endif

namespace quorvel {

// Runs `work` on a thread of its own where one is to be had, else when its
// result is asked for; the future gives what it throws. Interruptions are
// blocked on that thread, so that they reach the thread that makes
// temporary files and registers them.
template <typename Work>
std::future<void> Later(Work work) {
  return std::async(std::launch::async | std::launch::deferred,
                    [work, caller = std::this_thread::get_id()] {
#ifndef _WIN32
                      std::optional<InterruptsBlocked> blocked;
                      if (std::this_thread::get_id() != caller) blocked.emplace();
#endif
                      work();
                    });
}

}  // namespace quorvel
