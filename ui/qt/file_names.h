#pragma once

// File names between Qt and the layer. A name on Linux is bytes, which need
// not be UTF-8; Qt's text for it (QFile::decodeName) replaces the bytes that
// are not, so the layer's String for a file name holds the bytes themselves.

#include <QString>
#include <QUrl>

#include "ui/vcl/classes.h"

// The name's bytes as Qt shows them.
QString QtFileName(const String& Name);

// The bytes of the file that Path, Qt's text for a name, stands for: where
// Qt's text of a component lost bytes, the one entry of its folder that Qt
// shows so, as the folder spells it; all else as Qt encodes names
// (QFile::encodeName). Reads folders; never fails.
String LayerFileName(const QString& Path);

// The bytes of the local file that Url names, as its percent-encoding
// holds them.
String LayerFileName(const QUrl& Url);

// The absolute name, bytes kept, of the command-line argument that Qt gave
// as Argument: the last of argv[1..argc) that Qt decodes to it, made
// absolute from the current folder, with "." and ".." taken out. Qt's
// encoding of Argument when none decodes to it.
String CommandLineFileName(int argc, char** argv, const QString& Argument);
