/*
 * Composes the messages of a sort run's failures and returns each as an Error by value; nothing is
 * thrown here, so raising it is left to the caller.
 */
#include "error.h"

namespace quorvel {
namespace {

// The name is appended with no separator, so `text` must end in its own space: "Cannot open file "
// and "a.pas" give "Cannot open file a.pas".
Error WithName(std::string_view text, std::string_view name,
               const std::optional<SystemReason>& reason = {}) {
  std::string message(text);
  message += name;
  return Error(message, reason);
}

}  // namespace

Error CannotOpenFile(std::string_view name, const std::optional<SystemReason>& reason) {
  return WithName("Cannot open file ", name, reason);
}

Error CannotCreateFile(std::string_view name, const std::optional<SystemReason>& reason) {
  return WithName("Cannot create file ", name, reason);
}

// Takes no name, so the message cannot tell which file failed.
Error StreamWriteError(const std::optional<SystemReason>& reason) {
  return Error("Stream write error", reason);
}

// The name stands mid-sentence, where WithName, which only appends it, does not fit.
Error CannotBackUpOntoItself(std::string_view name) {
  return Error("Cannot back up " + std::string(name) + " onto itself");
}

Error TextAfterEndOfFileMark(std::string_view name) {
  return WithName("Text after end-of-file mark in ", name);
}

Error FileChanged(std::string_view name) {
  return Error("File " + std::string(name) + " changed while it was being sorted");
}

Error HasOtherHardLinks(std::string_view name) {
  return Error("Cannot replace " + std::string(name) + ", which has other hard links");
}

Error LineTooLongToSort(std::string_view name) {
  return WithName("Line too long to sort in ", name);
}

}  // namespace quorvel
