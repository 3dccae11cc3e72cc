#pragma once

// Writing runs on several threads at once: what the guard of the temporary
// files (interrupt_cleanup_*.h) needs while they run.

#include <memory>

namespace quorvel {

// While it lives, the calling thread may have writing runs (a unit, its
// backup) go on several threads at once, its own and the pool's, which
// start with the interruptions blocked. On POSIX the interruptions are then
// blocked on the calling thread too, so that none ends the process while
// another thread puts a file in place: one that comes waits until this goes,
// when each run has put its files in place or removed them, and then ends
// the process as it would have. The handlers that remove temporary files on
// a fault stay installed meanwhile, rather than being installed and
// restored for each file. On Windows, where an interruption waits for a
// file being put in place on any thread, it does nothing. Scopes may nest.
class WritingThreads {
 public:
  WritingThreads();
  ~WritingThreads();
  WritingThreads(const WritingThreads&) = delete;
  WritingThreads& operator=(const WritingThreads&) = delete;

  // Once the writing runs are over: a broken pipe of the calling thread's
  // own output (SIGPIPE) ends the process at once again, as it does without
  // this, while the other interruptions still wait until this goes.
  void LetBrokenPipesThrough();

 private:
  struct Saved;  // what the platform restores
  std::unique_ptr<Saved> saved_;
};

}  // namespace quorvel
