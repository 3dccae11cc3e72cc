// Temporary files removed by a fatal signal (POSIX only).
#include "sort/interrupt_cleanup_posix.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// The signals raised by the faulting instruction itself: never blocked, and
// after the removal they take their default action.
bool IsFault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL ||
         signal_number == SIGFPE || signal_number == SIGTRAP || signal_number == SIGSYS;
}

// Every catchable signal whose default action ends the process, SIGXFSZ aside
// (ignored meanwhile): Linux's list, with each real-time signal the C
// library leaves to programs.
const std::vector<int>& FatalSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                             SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    list.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    list.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) list.push_back(n);
#endif
    return list;
  }();
  return signals;
}

// Registered names. A slot holds a name of its own (from strdup) or null;
// the handler reads slots and nothing else of the program's state.
constexpr size_t kSlots = 8;
std::array<std::atomic<char*>, kSlots> slots;

// Each signal's action before the handler took its place, by number.
struct Saved {
  struct sigaction action;
  bool replaced = false;
};
std::array<Saved, NSIG> saved_actions;
struct sigaction saved_xfsz;

std::mutex mutex;  // guards registered and the saved actions
size_t registered = 0;

// Handlers between their first read of a slot and their end: a name is freed
// only once none of them can still be using it.
std::atomic<int> handlers_running{0};

static_assert(std::atomic<char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RemoveTempFilesAndResignal(int signal_number) {
  const int saved_errno = errno;
  handlers_running.fetch_add(1);
  for (std::atomic<char*>& slot : slots) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  handlers_running.fetch_sub(1);
  if (signal_number > 0 && signal_number < NSIG) {
    if (IsFault(signal_number)) {
      // Only the removal: then the default action, whatever was set before.
      struct sigaction fallback;
      std::memset(&fallback, 0, sizeof fallback);
      fallback.sa_handler = SIG_DFL;
      ::sigaction(signal_number, &fallback, nullptr);
    } else {
      ::sigaction(signal_number, &saved_actions[static_cast<size_t>(signal_number)].action,
                  nullptr);
    }
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

void InstallHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = RemoveTempFilesAndResignal;
  sigfillset(&action.sa_mask);
  for (int signal_number : FatalSignals()) {
    Saved& saved = saved_actions[static_cast<size_t>(signal_number)];
    saved.replaced = false;
    if (::sigaction(signal_number, nullptr, &saved.action) != 0) continue;
    // A signal the process ignores (as under nohup) stays ignored.
    if (saved.action.sa_handler == SIG_IGN) continue;
    saved.replaced = ::sigaction(signal_number, &action, nullptr) == 0;
  }
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &saved_xfsz);
}

void RestoreHandlers() {
  for (int signal_number : FatalSignals()) {
    Saved& saved = saved_actions[static_cast<size_t>(signal_number)];
    if (saved.replaced) ::sigaction(signal_number, &saved.action, nullptr);
    saved.replaced = false;
  }
  ::sigaction(SIGXFSZ, &saved_xfsz, nullptr);
}

}  // namespace

void RegisterTempFile(const std::string& path) {
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex);
  for (std::atomic<char*>& slot : slots) {
    char* expected = nullptr;
    if (slot.compare_exchange_strong(expected, copy)) {
      if (registered++ == 0) InstallHandlers();
      return;
    }
  }
  std::free(copy);  // more files at once than slots: that one is not guarded
}

void UnregisterTempFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex);
  for (std::atomic<char*>& slot : slots) {
    char* current = slot.load();
    if (current != nullptr && path == current) {
      slot.store(nullptr);
      // A handler on another thread may have read the name just before.
      while (handlers_running.load() != 0) std::this_thread::yield();
      std::free(current);
      if (--registered == 0) RestoreHandlers();
      return;
    }
  }
}

InterruptsBlocked::InterruptsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : FatalSignals()) {
    if (!IsFault(signal_number)) sigaddset(&set, signal_number);
  }
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

InterruptsBlocked::~InterruptsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace quorvel
