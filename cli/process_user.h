#pragma once

// The process's user, who owns the project files it may trust.

#include <cstdint>
#include <optional>

namespace quorvel {

// The effective user id of this process, which owns the files it may trust;
// nothing where the platform has no numeric owners (Windows).
std::optional<std::uint64_t> ProcessUser();

}  // namespace quorvel
