// quorvel-sort: sorts, checks or diffs the component declarations of Delphi
// form units from the command line.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/option_table.h"
#include "cli/sort_tool.h"
#include "cli/utf8_console.h"
#include "env/process_start.h"
#include "generated/version.h"

namespace {

// Prints `text` on standard output. Returns 0, or 2 after saying why when
// standard output refuses it.
int PrintOut(const std::string& text) {
  errno = 0;
  std::cout << text << std::flush;
  if (std::cout) return quorvel::kExitOk;
  std::cerr << quorvel::ErrorLine(quorvel::CannotWriteStandardOutput(errno));
  return quorvel::kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  // First: a closed standard stream would be the number of a file opened later.
  quorvel::OpenClosedStandardStreams();
  // Then, before any thread starts: a walk holds open as many as 64 folders
  // listed ahead and the files of each unit on the pool, well over the 64
  // numbers a table starts with; growing it later would stall every thread.
  quorvel::ReserveDescriptors(1024);
  using quorvel::CommandLine;
  std::vector<std::string> args = quorvel::Utf8Arguments(argc, argv);
  quorvel::UseUtf8StandardStreams();
  CommandLine line = quorvel::ParseCommandLine({args.begin() + 1, args.end()});
  switch (line.action) {
    case CommandLine::Action::kHelp:
      return PrintOut(quorvel::HelpText());
    case CommandLine::Action::kVersion:
      return PrintOut("quorvel-sort " QUORVEL_VERSION "\n");
    case CommandLine::Action::kCompletion:
      return PrintOut(quorvel::CompletionScript(line.completion));
    case CommandLine::Action::kUsageError:
      std::cerr << "quorvel-sort: " << line.error << "\n" << quorvel::kTryHelp << "\n";
      return quorvel::kExitError;
    case CommandLine::Action::kRun:
      break;
  }
  line.options.color =
      line.color == quorvel::ColorChoice::kAlways ||
      (line.color == quorvel::ColorChoice::kAuto && line.options.diff &&
       quorvel::AutoColor(quorvel::StandardOutputTakesColor(), std::getenv("NO_COLOR")));
  return quorvel::RunSortTool(line.options, line.files, STDIN_FILENO, std::cout, std::cerr);
}
