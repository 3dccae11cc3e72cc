#pragma once

// quorvel-sort's command line: what it asks for, parsed from its arguments.

#include <string>
#include <vector>

#include "cli/sort_tool.h"

namespace quorvel {

// When --diff colours its output.
enum class ColorChoice { kAuto, kAlways, kNever };

// What quorvel-sort's command line asks for.
struct CommandLine {
  enum class Action {
    kRun,         // run the tool with `options` on `files`
    kHelp,        // print HelpText() and exit 0
    kVersion,     // print the version and exit 0
    kCompletion,  // print CompletionScript(completion) and exit 0
    kUsageError,  // print `error` as a usage error and exit 2
  };
  Action action = Action::kRun;
  ToolOptions options;
  ColorChoice color = ColorChoice::kAuto;  // options.color is left to the caller
  std::vector<std::string> files;
  std::string completion;  // for kCompletion: the shell
  std::string error;       // for kUsageError: what is wrong, without a full stop
};

// Parses quorvel-sort's arguments (argv[1] onwards), the options of
// kOptions, by the GNU rules: long options may be abbreviated, take a value
// as "--opt=VALUE" or "--opt VALUE" ("--opt=VALUE" only where the value may
// be left out), may follow the FILEs, and "--" ends them. A flag given a
// value, an unknown or ambiguous option, a missing or bad value, an option
// beside its opposite, no FILE, or "-" beside other FILEs is a usage error.
// Never throws for bad arguments.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// True when --color=auto colours: standard output is a terminal and NO_COLOR
// is unset or empty.
bool AutoColor(bool output_is_terminal, const char* no_color);

// The line that ends every usage error, and the one that names it.
inline constexpr const char* kTryHelp = "Try 'quorvel-sort --help' for more information.";

}  // namespace quorvel
