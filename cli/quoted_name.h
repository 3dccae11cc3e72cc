#pragma once

// Names as quorvel-sort prints them: quoted where the terminal or a reader
// would take them apart.

#include <string>
#include <string_view>

namespace quorvel {

// `name` in double quotes with C escapes (\", \\, \t, \n, \r, \ooo) when it
// holds a control character, begins with a quote, or begins or ends with a
// blank, as git quotes names; as it is otherwise (a backslash, as in a
// Windows path, stays as it is).
std::string QuotedName(std::string_view name);

// `text` with each control character but none written as a C escape, so
// that no escape sequence reaches a terminal raw.
std::string WithoutControls(std::string_view text);

}  // namespace quorvel
