// What both programs do first in main (POSIX).
#include "env/process_start.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "env/interrupt_cleanup_posix.h"

namespace quorvel {

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd) ::_exit(2);
  }
}

void ReserveDescriptors(int count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < static_cast<rlim_t>(count)) {
    count = static_cast<int>(limit.rlim_cur);
  }
  // A copy of standard input at the highest number grows the table; closing
  // it leaves the table as grown.
  const int high = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, count - 1);
  if (high != -1) ::close(high);
}

void StartWindowProcess() {
  OpenClosedStandardStreams();
  TakeInterruptsOnOwnThread();
}

}  // namespace quorvel
