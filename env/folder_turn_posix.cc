// Turns of the writing runs in one folder (POSIX), by flock on the folder.
#include "env/folder_turn_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "env/descriptor.h"

namespace quorvel {
namespace {

constexpr long kWaitLimitMs = 30000;

long NowMs() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int TakeFolderTurn(int at, const char* folder) {
  const int fd = RetryInterrupted(
      [&] { return ::openat(at, *folder ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return -1;
  // Polled rather than waited for, so that a holder that never lets go
  // delays the run by the limit only; the pause grows from 0.1 ms to 10 ms.
  const long deadline = NowMs() + kWaitLimitMs;
  for (long pause_us = 100;; pause_us = std::min(pause_us * 2, 10000L)) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if ((errno != EWOULDBLOCK && errno != EINTR) || NowMs() > deadline) break;
    ::usleep(static_cast<useconds_t>(pause_us));
  }
  CloseDescriptor(fd);
  return -1;
}

}  // namespace quorvel
