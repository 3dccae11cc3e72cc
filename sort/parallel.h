#pragma once

// Work spread over the machine's cores with oneTBB where the build has it
// (QUORVEL_HAVE_TBB), otherwise the same work on the calling thread. Small
// amounts of work always stay on the calling thread: below kParallelItems,
// waking the other threads costs more than they save.

#include <boost/sort/pdqsort/pdqsort.hpp>
#include <cstddef>
#include <functional>
#include <optional>

#if QUORVEL_HAVE_TBB
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/enumerable_thread_specific.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>
#endif

namespace quorvel::parallel {

// Work on fewer items than this stays on the calling thread.
inline constexpr std::size_t kParallelItems = std::size_t{1} << 15;
// Items per piece of work.
inline constexpr std::size_t kGrain = std::size_t{1} << 13;

// Calls work(begin, end) on pieces that together cover [0, count), at the
// same time on several threads when count is large.
template <typename Work>
void ForPieces(std::size_t count, const Work& work) {
#if QUORVEL_HAVE_TBB
  if (count >= kParallelItems) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, kGrain),
                      [&](const tbb::blocked_range<std::size_t>& r) { work(r.begin(), r.end()); });
    return;
  }
#endif
  work(std::size_t{0}, count);
}

// Calls work(k) for every k in [0, count), each call a piece of its own, at
// the same time on several threads when `items`, the work in all, is large.
template <typename Work>
void ForEach(std::size_t count, std::size_t items, const Work& work) {
#if QUORVEL_HAVE_TBB
  if (items >= kParallelItems) {
    tbb::parallel_for(std::size_t{0}, count, [&](std::size_t k) { work(k); });
    return;
  }
#endif
  (void)items;
  for (std::size_t k = 0; k < count; ++k) work(k);
}

// Calls work(k) for every k in [0, count), each call a piece of work of its
// own, several at a time on the machine's cores where the build has oneTBB.
// `work` must not throw. For callers built without oneTBB's headers.
void RunEach(std::size_t count, const std::function<void(std::size_t)>& work);

// Sorts [begin, end) ascending by operator<, not stably.
template <typename Iterator>
void Sort(Iterator begin, Iterator end) {
#if QUORVEL_HAVE_TBB
  if (static_cast<std::size_t>(end - begin) >= kParallelItems) {
    tbb::parallel_sort(begin, end);
    return;
  }
#endif
  boost::sort::pdqsort_branchless(begin, end);
}

// One T for each thread that asks, made by make() on its first request.
template <typename T>
class PerThread {
 public:
  template <typename Make>
  T& Local(const Make& make) {
#if QUORVEL_HAVE_TBB
    std::optional<T>& slot = slots_.local();
#else
    std::optional<T>& slot = slot_;
#endif
    if (!slot) slot.emplace(make());
    return *slot;
  }

 private:
#if QUORVEL_HAVE_TBB
  tbb::enumerable_thread_specific<std::optional<T>> slots_;
#else
  std::optional<T> slot_;
#endif
};

}  // namespace quorvel::parallel
