// Temporary files removed by a fatal signal, and the steps no signal may cut
// short (POSIX only).
#include "env/interrupt_cleanup_posix.h"
#include "env/writing_threads.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "env/descriptor.h"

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

// The interruptions: the fatal signals but the faults.
sigset_t Interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : FatalSignals()) {
    if (!IsFault(signal_number)) sigaddset(&set, signal_number);
  }
  return set;
}

// A registered file: removed as `name` relative to `dir`, a handle of its
// own or AT_FDCWD.
struct Entry {
  std::string path;
  std::string name;
  int dir = AT_FDCWD;
};

// Registered files, in slots of chunks: a slot holds an entry of its own or
// null. A chunk is added, lock-free, when every slot is taken, and never
// freed, so that any number of threads may each hold files; the handler
// reads slots and links and nothing else of the program's state.
constexpr size_t kChunkSlots = 32;
struct Chunk {
  std::array<std::atomic<Entry*>, kChunkSlots> slots{};
  std::atomic<Chunk*> next{nullptr};
};
Chunk first_chunk;

// Calls visit(slot) for every slot, chunk after chunk.
template <typename Visit>
void ForEachSlot(const Visit& visit) {
  for (Chunk* chunk = &first_chunk; chunk != nullptr; chunk = chunk->next.load()) {
    for (std::atomic<Entry*>& slot : chunk->slots) visit(slot);
  }
}

// Each signal's action before the handler took its place, by number.
struct Saved {
  struct sigaction action;
  bool replaced = false;
};
std::array<Saved, NSIG> saved_actions;
struct sigaction saved_xfsz;

std::mutex mutex;       // guards registered and the saved actions
size_t registered = 0;  // files registered and Uninterruptible steps under way

// Handlers and UnregisterTempFile calls between their first read of a slot
// and their last read of an entry: an entry taken out of its slot is freed
// only once none of them can still be reading it.
std::atomic<int> readers{0};

// Uninterruptible steps hold it shared; the thread that takes the
// interruptions takes it for good before it removes the files.
std::shared_mutex steps;
// This thread's Uninterruptible depth, and a sent fault it holds back.
thread_local int depth = 0;
thread_local volatile sig_atomic_t held_fault = 0;
// A sent fault passed on as SIGTERM, which then ends the process as it would.
std::atomic<int> forwarded{0};

static_assert(std::atomic<Entry*>::is_always_lock_free);
static_assert(std::atomic<Chunk*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

void RemoveTempFiles() {
  readers.fetch_add(1);
  ForEachSlot([](std::atomic<Entry*>& slot) {
    if (const Entry* entry = slot.load()) ::unlinkat(entry->dir, entry->name.c_str(), 0);
  });
  readers.fetch_sub(1);
}

// Puts `entry` in a free slot, adding a chunk where none is free. False,
// with nothing changed, when no chunk can be had.
bool Place(Entry* entry) {
  for (Chunk* chunk = &first_chunk;;) {
    for (std::atomic<Entry*>& slot : chunk->slots) {
      Entry* expected = nullptr;
      if (slot.compare_exchange_strong(expected, entry)) return true;
    }
    Chunk* next = chunk->next.load();
    if (next == nullptr) {
      auto* added = new (std::nothrow) Chunk;
      if (added == nullptr) return false;
      // Another thread may have added one meanwhile: then that one is next.
      if (chunk->next.compare_exchange_strong(next, added)) {
        next = added;
      } else {
        delete added;
      }
    }
    chunk = next;
  }
}

// Takes the entry registered as `path` out of its slot; null when there is none.
Entry* TakeOut(const std::string& path) {
  Entry* taken = nullptr;
  readers.fetch_add(1);
  ForEachSlot([&](std::atomic<Entry*>& slot) {
    Entry* current = slot.load();
    if (taken == nullptr && current != nullptr && current->path == path &&
        slot.compare_exchange_strong(current, nullptr)) {
      taken = current;
    }
  });
  readers.fetch_sub(1);
  return taken;
}

// Unblocks `signal_number` on this thread and raises it there.
void Raise(int signal_number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

// Sets the default action of `signal_number`.
void SetDefault(int signal_number) {
  struct sigaction fallback;
  std::memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &fallback, nullptr);
}

// Passes the sent fault `signal_number` on as SIGTERM, when the thread whose
// mask was `mask` blocks the interruptions (another thread takes them) and
// SIGTERM is not ignored. True when passed on.
bool PassOn(int signal_number, const sigset_t& mask) {
  if (sigismember(&mask, SIGTERM) != 1) return false;
  struct sigaction term;
  if (::sigaction(SIGTERM, nullptr, &term) != 0 || term.sa_handler == SIG_IGN) return false;
  forwarded.store(signal_number);
  return ::kill(::getpid(), SIGTERM) == 0;
}

extern "C" void RemoveTempFilesAndResignal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (signal_number <= 0 || signal_number >= NSIG) return;
  // A fault sent by a process (si_code SI_USER, SI_QUEUE, SI_TKILL) waits
  // as the interruptions do; a real one cannot.
  if (IsFault(signal_number) && info != nullptr && info->si_code <= 0) {
    if (depth > 0) {
      held_fault = signal_number;
      errno = saved_errno;
      return;
    }
    const auto* interrupted = static_cast<const ucontext_t*>(context);
    if (interrupted != nullptr && PassOn(signal_number, interrupted->uc_sigmask)) {
      errno = saved_errno;
      return;
    }
  }
  int ending = signal_number;
  if (!IsFault(signal_number)) {
    if (const int fault = forwarded.exchange(0)) ending = fault;
  }
  RemoveTempFiles();
  if (IsFault(ending)) {
    // Only the removal: then the default action, whatever was set before.
    SetDefault(ending);
  } else {
    ::sigaction(ending, &saved_actions[static_cast<size_t>(ending)].action, nullptr);
  }
  Raise(ending);
  errno = saved_errno;
}

void InstallHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = RemoveTempFilesAndResignal;
  action.sa_flags = SA_SIGINFO;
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

// Counts a registration or a step; the first installs the handlers.
void Hold() {
  std::lock_guard<std::mutex> lock(mutex);
  if (registered++ == 0) InstallHandlers();
}

// Ends a registration or a step; the last restores the actions before.
void LetGo() {
  std::lock_guard<std::mutex> lock(mutex);
  if (--registered == 0) RestoreHandlers();
}

// The mask of threads before TakeInterruptsOnOwnThread, which a child of
// fork() gets back, so that what it runs is not left with them blocked.
sigset_t mask_before;

void RestoreMaskInChild() { ::pthread_sigmask(SIG_SETMASK, &mask_before, nullptr); }

// The thread that takes the interruptions: it waits for the steps under way,
// removes the files and ends the process as the signal (or the fault passed
// on) would.
void* TakeInterrupts(void*) {
  const sigset_t set = Interruptions();
  for (;;) {
    siginfo_t info;
    const int signal_number = ::sigwaitinfo(&set, &info);
    if (signal_number <= 0) continue;
    int ending = signal_number;
    if (const int fault = forwarded.exchange(0)) ending = fault;
    steps.lock();  // never let go: the process ends
    RemoveTempFiles();
    SetDefault(ending);
    Raise(ending);
    std::_Exit(128 + ending);  // an action that did not end the process
  }
}

}  // namespace

void RegisterTempFile(const std::string& path) { RegisterTempFile(path, AT_FDCWD, path); }

void RegisterTempFile(const std::string& path, int dir_fd, const std::string& name) {
  auto* entry = new (std::nothrow) Entry;
  if (entry == nullptr) return;
  try {
    entry->path = path;
    entry->name = name;
  } catch (const std::bad_alloc&) {
    delete entry;
    return;
  }
  if (dir_fd != AT_FDCWD) {
    entry->dir = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 3);
    if (entry->dir < 0) {
      entry->dir = AT_FDCWD;
      entry->name = entry->path;
    }
  }
  if (Place(entry)) {
    Hold();
    return;
  }
  // No memory for another chunk: that one is not guarded.
  CloseDescriptor(entry->dir);  // none for AT_FDCWD
  delete entry;
}

bool UnregisterTempFile(const std::string& path) {
  Entry* entry = TakeOut(path);
  if (entry == nullptr) return false;
  // A handler or another thread's UnregisterTempFile may have read the
  // entry just before it left its slot.
  while (readers.load() != 0) std::this_thread::yield();
  CloseDescriptor(entry->dir);  // none for AT_FDCWD
  delete entry;
  LetGo();
  return true;
}

bool TakeInterruptsOnOwnThread() {
  const sigset_t set = Interruptions();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &set, &before);
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, TakeInterrupts, nullptr) != 0) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return false;
  }
  ::pthread_detach(thread);
  mask_before = before;
  ::pthread_atfork(nullptr, nullptr, RestoreMaskInChild);
  return true;
}

// Its one member holds the mask.
static_assert(sizeof(sigset_t) <= sizeof(InterruptsBlocked));

InterruptsBlocked::InterruptsBlocked() {
  const sigset_t set = Interruptions();
  sigset_t saved;
  ::pthread_sigmask(SIG_BLOCK, &set, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

InterruptsBlocked::~InterruptsBlocked() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

Uninterruptible::Uninterruptible() {
  const sigset_t set = Interruptions();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
  if (depth++ > 0) return;
  Hold();
  steps.lock_shared();
}

Uninterruptible::~Uninterruptible() {
  if (--depth == 0) {
    steps.unlock_shared();
    LetGo();
  }
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  // A fault held back comes once the step and the mask are over.
  if (depth == 0) {
    if (const int fault = held_fault) {
      held_fault = 0;
      ::raise(fault);
    }
  }
}

struct WritingThreads::Saved {
  sigset_t mask;  // the calling thread's mask before
};

WritingThreads::WritingThreads() : saved_(std::make_unique<Saved>()) {
  const sigset_t set = Interruptions();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_->mask);
  Hold();
}

void WritingThreads::LetBrokenPipesThrough() {
  if (sigismember(&saved_->mask, SIGPIPE) == 1) return;  // blocked before
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
}

WritingThreads::~WritingThreads() {
  // An interruption held back meanwhile comes now, to the handler, which
  // ends the process as the signal (or a fault passed on as SIGTERM) would.
  ::pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
  LetGo();
}

}  // namespace quorvel
