// The pool of threads that parallel work runs on, where there are threads.
#include "env/parallel.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <system_error>

#include "env/at_fork.h"
#include "env/interrupts_blocked.h"

namespace quorvel::parallel {
namespace {

// True on a thread that is doing parallel work already.
thread_local bool in_parallel_work = false;

// Threads that wait for work, started on the first parallel work and kept
// until the process ends: each piece of parallel work would otherwise start
// and end threads of its own, and a sort has dozens.
class Pool {
 public:
  // Starts up to `helpers` threads; fewer when no more are to be had.
  explicit Pool(std::size_t helpers) {
    // Each starts with the interruptions blocked, as this thread has them now.
    const InterruptsBlocked blocked;
    try {
      for (std::size_t t = 0; t < helpers; ++t) threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      // Those started, and the caller, do the work.
    }
    for (std::thread& thread : threads_) thread.detach();
  }

  // Runs `job` on the calling thread and on every thread of the pool, and
  // returns once each has returned. False, running nothing, when another
  // thread is using the pool.
  bool Run(const std::function<void()>& job) {
    std::unique_lock<std::mutex> running(run_mutex_, std::try_to_lock);
    if (!running.owns_lock()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      busy_ = threads_.size();
      ++generation_;
    }
    work_ready_.notify_all();
    job();
    std::unique_lock<std::mutex> lock(mutex_);
    work_done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
    return true;
  }

 private:
  void Serve() {
    // Interruptions go to a thread that may be making a temporary file.
    const InterruptsBlocked blocked;
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      const std::function<void()>* job = job_;
      lock.unlock();
      (*job)();
      lock.lock();
      if (--busy_ == 0) work_done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex run_mutex_;  // held by the thread whose work the pool runs
  std::mutex mutex_;      // guards the rest
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  const std::function<void()>* job_ = nullptr;
  std::size_t busy_ = 0;  // threads of the pool still running job_
  std::uint64_t generation_ = 0;
};

// The process's pool, started on first use; never ended, as its threads
// only wait between pieces of work. A child made by fork() has none of its
// parent's threads, so it starts a pool of its own.
std::atomic<Pool*> the_pool{nullptr};
std::mutex making_the_pool;  // also held across fork()

void ForgetThePoolInChildren() {
  AtFork([] { making_the_pool.lock(); }, [] { making_the_pool.unlock(); },
         [] {
           making_the_pool.unlock();
           the_pool.store(nullptr);
         });
}

Pool& ThePool() {
  if (Pool* pool = the_pool.load(std::memory_order_acquire)) return *pool;
  std::lock_guard<std::mutex> lock(making_the_pool);
  if (Pool* pool = the_pool.load(std::memory_order_relaxed)) return *pool;
  static std::once_flag forget;
  std::call_once(forget, ForgetThePoolInChildren);
  Pool* pool = new Pool(Workers() - 1);
  the_pool.store(pool, std::memory_order_release);
  return *pool;
}

}  // namespace

std::size_t Workers() {
  static const std::size_t workers = UsableCpus();
  return workers;
}

std::optional<std::size_t> CpusOfQuota(std::string_view cpu_max) {
  // Two decimal numbers, a blank between them, then at most a line end.
  const auto number = [&](std::uint64_t* value) {
    size_t k = 0;
    *value = 0;
    for (; k < cpu_max.size() && cpu_max[k] >= '0' && cpu_max[k] <= '9'; ++k) {
      if (*value > (UINT64_MAX - 9) / 10) return false;
      *value = *value * 10 + static_cast<std::uint64_t>(cpu_max[k] - '0');
    }
    cpu_max.remove_prefix(k);
    return k > 0;
  };
  std::uint64_t quota = 0, period = 0;
  if (!number(&quota) || !cpu_max.starts_with(' ')) return std::nullopt;
  cpu_max.remove_prefix(1);
  if (!number(&period) || period == 0 || quota == 0) return std::nullopt;
  if (!cpu_max.empty() && cpu_max != "\n") return std::nullopt;
  return static_cast<std::size_t>(quota / period + (quota % period != 0 ? 1 : 0));
}

bool HasThreads() { return true; }

void RunEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  const auto run_here = [&] {
    for (std::size_t k = 0; k < count; ++k) work(k);
  };
  // One call, or none, asks nothing of the pool, nor how many CPUs there are.
  if (count <= 1 || Workers() <= 1 || in_parallel_work) return run_here();
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const std::function<void()> take_turns = [&] {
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
  if (!ThePool().Run(take_turns)) return run_here();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvel::parallel
