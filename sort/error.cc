#include "error.h"

namespace quorvel {
namespace {

Error WithName(std::string_view text, std::string_view name) {
  std::string message(text);
  message += name;
  return Error(message);
}

}  // namespace

Error CannotOpenFile(std::string_view name) { return WithName("Cannot open file ", name); }

Error CannotCreateFile(std::string_view name) { return WithName("Cannot create file ", name); }

Error StreamWriteError() { return Error("Stream write error"); }

Error CannotBackUpOntoItself(std::string_view name) {
  return Error("Cannot back up " + std::string(name) + " onto itself");
}

Error TextAfterEndOfFileMark(std::string_view name) {
  return WithName("Text after end-of-file mark in ", name);
}

}  // namespace quorvel
