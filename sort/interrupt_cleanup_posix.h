#pragma once

// Temporary files removed by a fatal signal (POSIX only).

#include <signal.h>

#include <string>

namespace quorvel {

// Temporary files that an interruption must not leave behind (POSIX only).
//
// While at least one file is registered, every catchable signal whose
// default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGABRT, SIGXCPU, SIGPROF, SIGIO, the real-time signals and the rest),
// unless the process ignores it, first removes every file, then takes the
// action the process had for it before, so that by default the process still
// ends as that signal ends it. The faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGSYS) remove the files, then take their default action. SIGXFSZ
// is ignored meanwhile, so that a write beyond the file-size limit fails with
// EFBIG instead of ending the process. The handler only unlinks names
// prepared in advance, which is async-signal-safe. A stack overflow, whose
// SIGSEGV finds no stack to run on, and SIGKILL leave the files.

// Registers `path`; call with those signals blocked, right after
// creating the file, so that no interruption falls in between.
void RegisterTempFile(const std::string& path);

// Unregisters `path` once it is renamed or removed. Does nothing when it is
// not registered.
void UnregisterTempFile(const std::string& path);

// Blocks those signals, but the faults, for this thread while it lives.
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
