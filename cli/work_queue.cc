// The work queue's lanes on the pool.
#include "cli/work_queue.h"

#include <utility>

#include "env/interrupts_blocked.h"
#include "env/parallel.h"

namespace quorvel {
namespace {

// Jobs waiting for each lane woken: a wake-up costs the adding thread a
// system call, and a lane more than a short job.
constexpr std::size_t kJobsPerWake = 16;

}  // namespace

WorkQueue::~WorkQueue() {
  if (!runner_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  job_added_.notify_all();
  runner_.join();
}

std::size_t WorkQueue::Add(std::function<void()> job) {
  bool wake = false;
  std::size_t ticket;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket = done_.size();
    jobs_.push_back(std::move(job));
    done_.push_back(false);
    wake = idle_ > 0 && jobs_.size() % kJobsPerWake == 0;
  }
  if (!runner_.joinable()) {
    // One lane for each thread the pool may use; on the runner alone where
    // the pool is busy or there is none.
    runner_ = std::thread([this] {
      // Interruptions go to the thread that may be making a temporary file.
      const InterruptsBlocked blocked;
      parallel::RunEach(parallel::Workers(), [this](std::size_t) { Serve(); });
    });
  } else if (wake) {
    job_added_.notify_one();
  }
  return ticket;
}

void WorkQueue::WaitFor(std::size_t ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!done_[ticket] && idle_ > 0 && !jobs_.empty()) job_added_.notify_all();
  waiting_ = true;
  job_done_.wait(lock, [&] { return done_[ticket]; });
  waiting_ = false;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkQueue::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    job_added_.wait(lock, [&] { return !jobs_.empty() || ending_; });
    --idle_;
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    const std::size_t ticket = started_++;
    lock.unlock();
    try {
      job();
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    done_[ticket] = true;
    if (waiting_) job_done_.notify_one();
  }
}

}  // namespace quorvel
