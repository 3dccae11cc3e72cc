#include "utf8_console.h"

namespace quorvel {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8StandardStreams() {}

}  // namespace quorvel
