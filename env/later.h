#pragma once

// Work run on a thread of its own, with interruptions blocked there.

#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "env/interrupts_blocked.h"
#include "env/parallel.h"

namespace quorvel {

// Runs `work` on a thread of its own where one is to be had, else (always
// where there are no threads, parallel::HasThreads) when its result is asked
// for; the future gives what it throws. Interruptions are
// blocked on that thread, so that they reach the thread that makes
// temporary files and registers them. `work` may be move-only.
template <typename Work>
std::future<std::invoke_result_t<Work&>> Later(Work work) {
  // std::async may hand the callable to a thread that cannot be had, and
  // then defer it: it is given as an lvalue, which it copies, so that the
  // work the deferral gets is whole.
  auto shared = std::make_shared<Work>(std::move(work));
  auto task = [shared, caller = std::this_thread::get_id()] {
    std::optional<InterruptsBlocked> blocked;
    if (std::this_thread::get_id() != caller) blocked.emplace();
    return (*shared)();
  };
  // The thread starts with them blocked, so none reaches it before the task
  // blocks them.
  const InterruptsBlocked blocked;
  return std::async(
      parallel::HasThreads() ? std::launch::async | std::launch::deferred : std::launch::deferred,
      task);
}

}  // namespace quorvel
