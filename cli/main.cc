// quorvel-sort: sorts, checks or diffs the component declarations of Delphi
// form units from the command line.
#include <unistd.h>

#include <iostream>

#include "cli/command_line.h"
#include "cli/sort_tool.h"
#include "cli/utf8_console.h"
#include "generated/version.h"

int main(int argc, char** argv) {
  using quorvel::CommandLine;
  std::vector<std::string> args = quorvel::Utf8Arguments(argc, argv);
  quorvel::UseUtf8StandardStreams();
  const CommandLine line = quorvel::ParseCommandLine({args.begin() + 1, args.end()});
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::cout << quorvel::HelpText() << std::flush;
      return std::cout ? quorvel::kExitOk : quorvel::kExitError;
    case CommandLine::Action::kVersion:
      std::cout << "quorvel-sort " QUORVEL_VERSION "\n" << std::flush;
      return std::cout ? quorvel::kExitOk : quorvel::kExitError;
    case CommandLine::Action::kUsageError:
      std::cerr << "quorvel-sort: " << line.error << "\n" << quorvel::kTryHelp << "\n";
      return quorvel::kExitError;
    case CommandLine::Action::kRun:
      break;
  }
  return quorvel::RunSortTool(line.options, line.files, STDIN_FILENO, std::cout, std::cerr);
}
