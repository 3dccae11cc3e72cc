#pragma once

// The program's pictures, drawn as SVG and kept in the resource quorvel.qrc
// under :/pictures/; the build also keeps them drawn at the usual sizes
// (quorvel_rendered.qrc, made by render_picture.cc).

#include <QIcon>
#include <QString>

// The picture :/pictures/NAME.svg. When :/pictures/NAME-disabled.svg exists,
// it is the image for the disabled state (a glyph with NumGlyphs 2);
// otherwise Qt greys the picture itself.
QIcon Picture(const QString& Name);

// The application's icon: a red arrow pointing right on a grey square.
QIcon ApplicationIcon();
