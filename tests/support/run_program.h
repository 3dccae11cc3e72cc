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

// Where a program's standard streams lead, other than the defaults.
struct ProgramSetup {
  std::string input;        // the bytes standard input holds (default: none)
  std::string input_file;   // when set, standard input reads this file instead
  std::string output_file;  // when set, standard output goes to this file;
                            // ProgramResult::out then stays empty
  std::string directory;    // when set, the program starts in this directory
};

// Runs `program` with `args` and waits for it. Standard input is empty, and
// both outputs are captured, unless `setup` says otherwise.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramSetup& setup = {});

}  // namespace quorvel::testing
