/*
 * Runs a test body in a forked child whose user, groups or file size limit can be changed without
 * touching the test process. The body's text comes back through a pipe, and the way the child
 * ended through waitpid. Outcome, by contrast, runs in the calling process and turns an Error into
 * text.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "env/error.h"

namespace quorvel::testing {
namespace {

bool SetUp(const ChildSetup& setup) {
  if (setup.file_size_limit) {
    rlimit limit{static_cast<rlim_t>(*setup.file_size_limit),
                 static_cast<rlim_t>(*setup.file_size_limit)};
    // A write past this limit raises SIGXFSZ, which by default ends the child and so shows up in
    // ChildResult::signal.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  if (setup.user) {
    // The user goes last: once setuid has given up root, the groups can no longer be changed.
    if (::setgroups(setup.groups.size(), setup.groups.data()) != 0 || ::setgid(*setup.user) != 0 ||
        ::setuid(*setup.user) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

ChildResult RunInChild(const ChildSetup& setup, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    // _exit, unlike exit, neither runs the exit handlers nor flushes the stdio buffers copied from
    // the parent.
    if (!SetUp(setup)) ::_exit(99);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    }
    for (size_t done = 0; done < report.size();) {
      ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) ::_exit(98);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult result;
  char buffer[4096];
  // Reading to the end comes before waitpid: a child with a report larger than the pipe holds
  // would block in write and never exit.
  for (;;) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.report.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string Outcome(const std::function<void()>& run) {
  try {
    run();
  } catch (const Error& e) {
    std::string outcome = e.what();
    if (e.reason() != nullptr) outcome += ": " + e.reason()->text;
    return outcome;
  }
  return "no error";
}

}  // namespace quorvel::testing
