#pragma once

// Temporary files removed by a fatal signal, and the steps no signal may cut
// short (POSIX only).

#include <signal.h>

#include <string>

#include "env/interrupts_blocked.h"  // blocks those signals, but the faults

namespace quorvel {

// Temporary files that an interruption must not leave behind (POSIX only).
//
// While at least one file is registered, a thread is Uninterruptible or a
// WritingThreads (writing_threads.h) lives, every catchable signal whose default action ends the
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGXCPU, SIGPROF, SIGIO, the
// real-time signals and the rest), unless the process ignores it, first
// removes every file, then takes the action the process had for it before,
// so that by default the process still ends as that signal ends it. The
// faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS) remove the files,
// then take their default action; one sent by a process (kill, sigqueue) is
// never blocked, but is held back as the interruptions are: until the
// thread's Uninterruptible step ends, or, on a thread that blocks the
// interruptions, passed on as SIGTERM to the thread that takes them. SIGXFSZ
// is ignored meanwhile, so that a write beyond the file-size limit fails with
// EFBIG instead of ending the process. The handler only unlinks names
// prepared in advance, relative to a handle on their folder where one was
// given, which is async-signal-safe and works for paths of any length. Any
// number of threads may register and unregister files at once: the handler
// takes no lock. A stack overflow, whose SIGSEGV finds no stack to run on,
// and SIGKILL leave the files.

// Registers `path`; call while Uninterruptible, right after creating the
// file, so that no interruption falls in between.
void RegisterTempFile(const std::string& path);
// Registers `path`, to be removed as `name` in the folder `dir_fd` holds
// (kept open on a copy of the handle; by `path` when none can be had).
void RegisterTempFile(const std::string& path, int dir_fd, const std::string& name);

// Unregisters `path` once it is renamed or removed. Returns false, doing
// nothing, when it is not registered.
bool UnregisterTempFile(const std::string& path);

// Blocks the interruptions (those signals, but the faults) on all threads
// from now on, and takes them on a thread of its own, which waits for every
// Uninterruptible step to end, removes the registered files, then ends the
// process as the signal would. Call first in main, before any other thread
// starts (the window: before the toolkit starts its own). Returns false, with
// nothing changed, when that thread cannot be started.
bool TakeInterruptsOnOwnThread();

// A step that no interruption may cut short, such as creating and
// registering a temporary file, or putting a file in a unit's place: the
// interruptions are blocked on this thread meanwhile, a fault sent to it
// waits for the step's end, and the thread of TakeInterruptsOnOwnThread
// waits for it. Steps may nest.
class Uninterruptible {
 public:
  Uninterruptible();
  ~Uninterruptible();
  Uninterruptible(const Uninterruptible&) = delete;
  Uninterruptible& operator=(const Uninterruptible&) = delete;

 private:
  sigset_t saved_;  // the mask before
};

}  // namespace quorvel
