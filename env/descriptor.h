#pragma once

// File descriptors: a call retried while a signal interrupts it, and a
// descriptor closed when it goes. POSIX calls, which the C runtime of
// Windows has too.

#include <unistd.h>

#include <cerrno>

namespace quorvel {

// Calls `call` until it fails other than with EINTR, or succeeds: until its
// result is not negative or errno is not EINTR. Returns its last result.
template <typename Call>
auto RetryInterrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Closes `fd` unless it is negative (none, or AT_FDCWD), keeping errno as it
// was: for a descriptor only read from, or given up after a failure.
inline void CloseDescriptor(int fd) {
  if (fd < 0) return;
  const int error = errno;
  (void)::close(fd);
  errno = error;
}

// Holds a descriptor (or a negative number: none) and closes it when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { CloseDescriptor(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void reset(int fd = -1) {
    CloseDescriptor(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace quorvel
