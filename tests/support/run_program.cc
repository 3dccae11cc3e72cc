/*
 * Runs a program with its standard streams on files and reads back what it wrote, so a large
 * output cannot fill a pipe and stall it.
 */
#include "tests/support/run_program.h"

#include "tests/support/scratch_dir.h"
#include "tests/support/spawn.h"

namespace quorvel::testing {

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramSetup& setup) {
  // Must outlive the reads below, as its destructor removes the captured files.
  ScratchDir capture;
  const std::string out = capture.File("out"), err = capture.File("err");
  std::string in = setup.input_file;
  if (in.empty()) {
    in = capture.File("in");
    WriteBytes(in, setup.input);
  }
  ProgramResult result;
  result.exit_status = Spawn(program, args, setup.directory, in,
                             setup.output_file.empty() ? out : setup.output_file, err);
  if (setup.output_file.empty()) result.out = ReadBytes(out);
  result.err = ReadBytes(err);
  return result;
}

}  // namespace quorvel::testing
