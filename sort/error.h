#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel {

// A failure of a sort run. It carries the one message text that the caller
// shows, without a trailing full stop ("Cannot open file /src/Unit1.pas").
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The messages a sort run raises. Each %s of the original texts is the name.
Error CannotOpenFile(std::string_view name);
Error CannotCreateFile(std::string_view name);
Error StreamWriteError();
Error CannotBackUpOntoItself(std::string_view name);
Error TextAfterEndOfFileMark(std::string_view name);

}  // namespace quorvel
