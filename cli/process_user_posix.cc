// The process's user on POSIX systems.
#include <unistd.h>

#include "cli/process_user.h"

namespace quorvel {

std::optional<std::uint64_t> ProcessUser() { return ::geteuid(); }

}  // namespace quorvel
