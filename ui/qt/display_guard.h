#pragma once

// Program start without a display: Qt ends a program whose platform plugin
// cannot start with an abort and a hint to reinstall it. These turn that into
// one clear line and exit status 1.

#include "ui/vcl/application.h"

// True when the command line asks only for text (--help, --help-all, -h,
// -?, --version, -v), which needs no display.
bool AsksOnlyForText(int argc, char** argv);

// Starts the application object. When Qt's platform plugin cannot start (no
// display, or one that cannot be reached), prints "Program: ..." in one line
// to standard error, naming the display, and exits with status 1; Qt's own
// messages about it are held back. Qt's other messages of the start are
// passed on once it has started, unless Quiet.
TApplication StartWindowSystemOrExit(int& argc, char** argv, const char* Program, bool Quiet);
