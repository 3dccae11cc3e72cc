// Windows has no numeric owners: every project file is taken as trusted.
#include "cli/process_user.h"

namespace quorvel {

std::optional<std::uint64_t> ProcessUser() { return std::nullopt; }

}  // namespace quorvel
