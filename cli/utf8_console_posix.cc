// The console on POSIX systems: arguments and streams as they are.
#include "cli/utf8_console.h"

#include <unistd.h>

namespace quorvel {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8StandardStreams() {}

bool StandardOutputTakesColor() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace quorvel
