#include "posix_interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace quorvel {
namespace {

// The signals that end a process from outside, by default, without a crash.
constexpr std::array<int, 7> kInterrupts = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                            SIGALRM, SIGUSR1, SIGUSR2};

// Registered names. A slot holds a name of its own (from strdup) or null;
// the handler reads slots and nothing else of the program's state.
constexpr size_t kSlots = 8;
std::array<std::atomic<char*>, kSlots> slots;

struct Saved {
  struct sigaction action;
  bool replaced = false;
};
std::array<Saved, kInterrupts.size()> saved_interrupts;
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
  for (size_t i = 0; i < kInterrupts.size(); ++i) {
    if (kInterrupts[i] == signal_number)
      ::sigaction(signal_number, &saved_interrupts[i].action, nullptr);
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
  for (size_t i = 0; i < kInterrupts.size(); ++i) {
    Saved& saved = saved_interrupts[i];
    ::sigaction(kInterrupts[i], nullptr, &saved.action);
    // A signal the process ignores (as under nohup) stays ignored.
    saved.replaced = saved.action.sa_handler != SIG_IGN;
    if (saved.replaced) ::sigaction(kInterrupts[i], &action, nullptr);
  }
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &saved_xfsz);
}

void RestoreHandlers() {
  for (size_t i = 0; i < kInterrupts.size(); ++i) {
    if (saved_interrupts[i].replaced)
      ::sigaction(kInterrupts[i], &saved_interrupts[i].action, nullptr);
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
  for (int signal_number : kInterrupts) sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

InterruptsBlocked::~InterruptsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace quorvel
