#pragma once

// UTF-8 arguments and standard streams, whatever the platform's console.

#include <string>
#include <vector>

namespace quorvel {

// The program's arguments as UTF-8. On Windows they are read from the system
// as UTF-16, whatever the code page; elsewhere they are argv as given.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Sets standard output and error up for UTF-8 text. On Windows a console gets
// the text as UTF-16, so that every character shows; a file or pipe gets the
// UTF-8 bytes unchanged, with LF line ends as elsewhere; standard input is
// read as bytes, CR LF included. Elsewhere a no-op.
void UseUtf8StandardStreams();

// True when standard output is a terminal that shows ANSI colours; on Windows
// a console, which is then asked to read them.
bool StandardOutputTakesColor();

}  // namespace quorvel
