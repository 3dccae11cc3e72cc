#pragma once

// Jobs run on the pool as they are added, while the adding thread goes on.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

// Runs each job added on one of the pool's threads, several at a time, in
// the order added; the adding thread waits only for the job it asks for.
// Jobs are started from a thread of its own, on the first one added.
// Add and WaitFor are for one thread: the one that owns the queue.
class WorkQueue {
 public:
  WorkQueue() = default;
  // Runs the jobs not yet run, then returns once every one has.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Adds `job`; returns its ticket for WaitFor, counting from 0.
  std::size_t Add(std::function<void()> job);

  // Returns once the job of `ticket` has run; then throws what a job threw,
  // if one did (the first to throw, once).
  void WaitFor(std::size_t ticket);

 private:
  // Runs jobs as they come until the queue ends (a lane, on the pool).
  void Serve();

  std::mutex mutex_;  // guards what follows but runner_
  std::condition_variable job_added_;
  std::condition_variable job_done_;
  std::deque<std::function<void()>> jobs_;  // added, not yet started
  std::size_t started_ = 0;                 // the ticket of jobs_.front()
  std::vector<bool> done_;                  // by ticket
  std::size_t idle_ = 0;                    // lanes waiting for a job
  bool waiting_ = false;                    // the owner waits in WaitFor
  bool ending_ = false;
  std::exception_ptr failure_;
  std::thread runner_;  // runs the lanes on the pool
};

}  // namespace quorvel
