// Names quoted as git quotes them, and control characters escaped.
#include "cli/quoted_name.h"

#include <algorithm>

namespace quorvel {
namespace {

bool IsControl(char c) {
  // Where char is signed, a UTF-8 byte of 0x80 or more is negative and would pass as below 0x20
  // without this cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// The C escape of the control character `c`.
std::string Escape(char c) {
  switch (c) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default: {
      const auto byte = static_cast<unsigned char>(c);
      // Three octal digits, leading zeros kept, so that a digit after it in the name is not read
      // into the escape: 0x1b gives \033.
      return {'\\', static_cast<char>('0' + (byte >> 6)),
              static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
    }
  }
}

}  // namespace

std::string QuotedName(std::string_view name) {
  // The empty test guards front() and back(); a quote past the first character does not by itself
  // cause quoting.
  const bool quote =
      (!name.empty() && (name.front() == '"' || name.front() == ' ' || name.back() == ' ')) ||
      std::any_of(name.begin(), name.end(), IsControl);
  if (!quote) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else {
      quoted += IsControl(c) ? Escape(c) : std::string(1, c);
    }
  }
  return quoted + '"';
}

std::string WithoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Backslashes stay single, unlike in QuotedName, and a newline is escaped too, so callers append
  // the line's end afterwards.
  for (char c : text) out += IsControl(c) ? Escape(c) : std::string(1, c);
  return out;
}

}  // namespace quorvel
