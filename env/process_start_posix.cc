// What both programs do first in main (POSIX).
#include "env/process_start.h"

#include <fcntl.h>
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

void StartWindowProcess() {
  OpenClosedStandardStreams();
  TakeInterruptsOnOwnThread();
}

}  // namespace quorvel
