#pragma once

#include <string>
#include <vector>

#include "cli/sort_tool.h"

namespace quorvel {

// What quorvel-sort's command line asks for.
struct CommandLine {
  enum class Action {
    kRun,         // run the tool with `options` on `files`
    kHelp,        // print HelpText() and exit 0
    kVersion,     // print the version and exit 0
    kUsageError,  // print `error` as a usage error and exit 2
  };
  Action action = Action::kRun;
  ToolOptions options;
  std::vector<std::string> files;
  std::string error;  // for kUsageError: what is wrong, without a full stop
};

// Parses quorvel-sort's arguments (argv[1] onwards) by the GNU rules: long
// options may be abbreviated, take a value as "--opt=VALUE" or "--opt VALUE",
// may follow the FILEs, and "--" ends them. A flag given a value, an unknown
// or ambiguous option, a missing value, no FILE, or "-" beside other FILEs is
// a usage error. Never throws for bad arguments.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints: a synopsis, what the tool does, each option and the
// exit statuses, in lines of at most 80 columns.
const char* HelpText();

// The line that ends every usage error, and the one that names it.
inline constexpr const char* kTryHelp = "Try 'quorvel-sort --help' for more information.";

}  // namespace quorvel
