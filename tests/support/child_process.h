#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

// How RunInChild sets up its child before running the body.
struct ChildSetup {
  std::optional<uid_t> user;             // run as this user, and as the group of the same id,
                                         //   with no other groups (needs root)
  std::vector<gid_t> groups;             // with `user`: its supplementary groups
  std::optional<off_t> file_size_limit;  // RLIMIT_FSIZE, in bytes
};

// A setup that runs as `user`.
inline ChildSetup AsUser(uid_t user) {
  ChildSetup setup;
  setup.user = user;
  return setup;
}

// A setup that limits the size of files written to `bytes`.
inline ChildSetup WithFileSizeLimit(off_t bytes) {
  ChildSetup setup;
  setup.file_size_limit = bytes;
  return setup;
}

// How the child ended.
struct ChildResult {
  int exit_status = -1;  // -1 when a signal ended it
  int signal = 0;        // the signal that ended it, or 0
  std::string report;    // what the body returned
};

// Runs `body` in a forked child set up as `setup` says, and returns how the
// child ended and what the body returned. A body that throws reports
// "exception: " and the exception's text. A setup that fails exits with 99.
ChildResult RunInChild(const ChildSetup& setup, const std::function<std::string()>& body);

// The Error's message, and after ": " its system reason if it has one, that
// `run` throws; "no error" when it throws none.
std::string Outcome(const std::function<void()>& run);

}  // namespace quorvel::testing
