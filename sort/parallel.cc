/*
 * Hands out the numbers below count to the calling thread and its helpers through one shared
 * counter, so a thread that finishes early takes the next. The first exception stops the handing
 * out. It is rethrown on the calling thread once the helpers are joined.
 */
#include "parallel.h"

#include <atomic>
#include <exception>
#include <system_error>

namespace quorvel::parallel {
namespace {

// True on a thread that is doing parallel work already.
thread_local bool in_parallel_work = false;

}  // namespace

std::size_t Workers() {
  static const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  return workers;
}

void RunEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  const std::size_t threads = std::min(count, Workers());
  // Work that calls RunEach again loops on its own thread; otherwise 8 threads could each start 7
  // more.
  if (threads <= 1 || in_parallel_work) {
    for (std::size_t k = 0; k < count; ++k) work(k);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto take_turns = [&] {
    in_parallel_work = true;
    for (std::size_t k; !failed.load(std::memory_order_relaxed) && (k = next++) < count;) {
      try {
        work(k);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
    in_parallel_work = false;
  };
  std::vector<std::thread> helpers;
  // Destroying a joinable thread ends the process, so the vector must not throw by growing once
  // helpers run.
  helpers.reserve(threads - 1);
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(take_turns);
  } catch (const std::system_error&) {
    // No more threads to be had: those started, and this one, do the work.
  }
  take_turns();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvel::parallel
