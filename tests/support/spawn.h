#pragma once

#include <string>
#include <vector>

namespace quorvel::testing {

// Starts `program` with `args` in `directory` (empty: the current one), its
// standard input read from the file `in` and its output and errors written
// to the files `out` and `err`, and waits for it. Returns its exit status, or
// -1 when it did not exit normally; throws std::runtime_error when it cannot
// be started.
int Spawn(const std::string& program, const std::vector<std::string>& args,
          const std::string& directory, const std::string& in, const std::string& out,
          const std::string& err);

}  // namespace quorvel::testing
