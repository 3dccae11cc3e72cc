// Read leases on files a run means to replace (Linux only).
#include "env/read_lease_posix.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quorvel {
namespace {

constexpr int kLeaseSignal = SIGURG;

std::mutex mutex;  // guards the rest
int leases = 0;
struct sigaction saved;

extern "C" void GiveUpBrokenLease(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (info != nullptr && info->si_code == POLL_MSG) {
    // From the kernel (a sender's code is never positive): a lease break.
    ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
  } else if (saved.sa_flags & SA_SIGINFO) {
    saved.sa_sigaction(signal_number, info, context);
  } else if (saved.sa_handler != SIG_DFL && saved.sa_handler != SIG_IGN) {
    saved.sa_handler(signal_number);
  }
  errno = saved_errno;
}

}  // namespace

bool TakeReadLease(int fd) {
  std::lock_guard<std::mutex> lock(mutex);
  if (leases == 0) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = GiveUpBrokenLease;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(kLeaseSignal, &action, &saved);
  }
  ++leases;
  // F_SETSIG: the break's signal carries the descriptor.
  if (::fcntl(fd, F_SETSIG, kLeaseSignal) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    return true;
  }
  const int error = errno;
  if (--leases == 0) ::sigaction(kLeaseSignal, &saved, nullptr);
  errno = error;
  return false;
}

bool ReadLeaseIntact(int fd) { return ::fcntl(fd, F_GETLEASE) == F_RDLCK; }

void ReleaseReadLease(int fd) {
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  std::lock_guard<std::mutex> lock(mutex);
  if (--leases == 0) ::sigaction(kLeaseSignal, &saved, nullptr);
}

}  // namespace quorvel
