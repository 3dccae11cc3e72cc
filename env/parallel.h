#pragma once

// Work spread over the machine's cores on threads of its own, started on the
// first piece of parallel work and kept until the process ends: a short run
// starts no thread. Small amounts of work stay on the
// calling thread: below kParallelItems, starting threads costs more than
// they save. Work started from within parallel work runs on its thread.

#include <algorithm>
#include <array>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::parallel {

// Work on fewer items than this stays on the calling thread.
inline constexpr std::size_t kParallelItems = std::size_t{1} << 15;
// Items per piece of work.
inline constexpr std::size_t kGrain = std::size_t{1} << 13;

// The number of threads parallel work uses at most, the calling one included:
// UsableCpus() when the pool starts.
std::size_t Workers();

// The CPUs this process may run on: those of its CPU affinity, and no more
// than its cgroup's CPU quota allows, rounded up (Linux); at least 1. The
// machine's count where the platform tells neither.
std::size_t UsableCpus();

// The fewest CPUs that the cpu.max files allow of the cgroup (v2) that
// `proc_cgroup`, the text of /proc/self/cgroup, names and of those above it,
// under `mount`, where the hierarchy is mounted; nothing when none sets a
// quota (or the system has no such hierarchy). POSIX only.
std::optional<std::size_t> CgroupQuotaCpus(std::string_view proc_cgroup, const std::string& mount);

// The CPUs that the text of a cgroup v2 `cpu.max` file ("QUOTA PERIOD", in
// microseconds) allows, rounded up; nothing for "max PERIOD" (no quota) or
// text that is neither.
std::optional<std::size_t> CpusOfQuota(std::string_view cpu_max);

// False where the platform has no threads (WebAssembly without them: see
// parallel_single_thread.cc), so that all work runs on the calling thread.
bool HasThreads();

// Calls work(k) for every k in [0, count), several at a time, each on one of
// up to Workers() threads (on the calling thread alone while another thread's
// parallel work runs). Once every call has ended, throws what the first call
// to throw threw; after a throw, calls not yet begun are left out.
void RunEach(std::size_t count, const std::function<void(std::size_t)>& work);

// Calls work(begin, end) on pieces that together cover [0, count), at the
// same time on several threads when count is large.
template <typename Work>
void ForPieces(std::size_t count, const Work& work) {
  if (count < kParallelItems) {
    work(std::size_t{0}, count);
    return;
  }
  RunEach((count + kGrain - 1) / kGrain,
          [&](std::size_t k) { work(k * kGrain, std::min(count, (k + 1) * kGrain)); });
}

// Calls work(k) for every k in [0, count), each call a piece of its own, at
// the same time on several threads when `items`, the work in all, is large.
template <typename Work>
void ForEach(std::size_t count, std::size_t items, const Work& work) {
  if (items < kParallelItems) {
    for (std::size_t k = 0; k < count; ++k) work(k);
    return;
  }
  RunEach(count, [&](std::size_t k) { work(k); });
}

// Sorts [begin, end) ascending by operator<, not stably. Large ranges are
// split around sampled pivots until there is a piece for each thread and
// more, then the pieces are sorted at the same time.
template <typename Iterator>
void Sort(Iterator begin, Iterator end) {
  const auto count = static_cast<std::size_t>(end - begin);
  if (count < kParallelItems) {
    boost::sort::pdqsort_branchless(begin, end);
    return;
  }
  using Piece = std::pair<Iterator, Iterator>;
  using Value = typename std::iterator_traits<Iterator>::value_type;
  const std::size_t small_enough = std::max(kGrain, count / (4 * Workers()));
  std::vector<Piece> pieces = {{begin, end}};
  for (int level = 0; level < 16; ++level) {
    std::vector<std::array<Piece, 2>> halves(pieces.size());
    RunEach(pieces.size(), [&](std::size_t k) {
      const auto [first, last] = pieces[k];
      const auto size = static_cast<std::size_t>(last - first);
      if (size <= small_enough) {
        halves[k] = {{{first, last}, {last, last}}};
        return;
      }
      // The median of evenly spread samples as the pivot.
      constexpr std::size_t kSamples = 31;
      std::array<Value, kSamples> samples;
      for (std::size_t s = 0; s < kSamples; ++s) samples[s] = first[size * s / kSamples];
      std::nth_element(samples.begin(), samples.begin() + kSamples / 2, samples.end());
      const Value pivot = samples[kSamples / 2];
      const Iterator middle =
          std::partition(first, last, [&](const Value& v) { return v < pivot; });
      halves[k] = {{{first, middle}, {middle, last}}};
    });
    std::vector<Piece> next;
    for (const std::array<Piece, 2>& two : halves) {
      for (const Piece& piece : two) {
        if (piece.first != piece.second) next.push_back(piece);
      }
    }
    const bool split = next.size() != pieces.size();
    pieces = std::move(next);
    if (!split) break;
  }
  RunEach(pieces.size(), [&](std::size_t k) {
    boost::sort::pdqsort_branchless(pieces[k].first, pieces[k].second);
  });
}

// One T for each thread that asks, made by make() on its first request.
template <typename T>
class PerThread {
 public:
  template <typename Make>
  T& Local(const Make& make) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = slots_.find(std::this_thread::get_id());
    if (it == slots_.end()) it = slots_.emplace(std::this_thread::get_id(), make()).first;
    return it->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::thread::id, T> slots_;  // nodes stay put as others are added
};

}  // namespace quorvel::parallel
