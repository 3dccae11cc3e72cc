#pragma once

#include <string>
#include <vector>

namespace quorvel::testing {

// What a finished program left behind.
struct ProgramResult {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string out;       // standard output
  std::string err;       // standard error
};

// Runs `program` with `args`, standard input empty, and waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace quorvel::testing
