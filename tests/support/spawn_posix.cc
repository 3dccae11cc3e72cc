#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

#include "tests/support/scratch_dir.h"

namespace quorvel::testing {

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramSetup& setup) {
  ScratchDir capture;
  const std::string out = capture.File("out"), err = capture.File("err");
  std::string in = setup.input_file;
  if (in.empty()) {
    in = capture.File("in");
    WriteBytes(in, setup.input);
  }
  const std::string& out_target = setup.output_file.empty() ? out : setup.output_file;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (!setup.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, setup.directory.c_str());
  }
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  waitpid(pid, &status, 0);

  ProgramResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (setup.output_file.empty()) result.out = ReadBytes(out);
  result.err = ReadBytes(err);
  return result;
}

}  // namespace quorvel::testing
