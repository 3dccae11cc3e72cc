#pragma once

#include <signal.h>

#include <string>

namespace quorvel {

// Temporary files that an interruption must not leave behind (POSIX only).
//
// While at least one file is registered, the signals that by default end a
// process without a crash (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1
// and SIGUSR2), unless the process ignores them, first remove every file, then take the
// action the process had for them before, so that by default it still ends
// with the usual status for the signal. SIGXFSZ is ignored meanwhile, so that
// a write beyond the file-size limit fails with EFBIG instead of ending the
// process. The handler only unlinks names prepared in advance, which is
// async-signal-safe.

// Registers `path`; call with those signals blocked, right after
// creating the file, so that no interruption falls in between.
void RegisterTempFile(const std::string& path);

// Unregisters `path` once it is renamed or removed. Does nothing when it is
// not registered.
void UnregisterTempFile(const std::string& path);

// Blocks those signals for this thread while it lives.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
  sigset_t saved_;  // the mask before
};

}  // namespace quorvel
