#pragma once

// The layer's fonts and colours as Qt's.

#include <QColor>
#include <QFont>
#include <QPalette>

#include "ui/vcl/graphics.h"

// A font as the VCL names it. When no font of the name is installed, one of
// the same metrics stands in: Liberation Serif for "Times New Roman" (as
// fontconfig's own alias gives; without it, fontconfig resolves the name).
// The old bitmap font "System" has no equal: a bold sans-serif of the same
// height stands in for it, Liberation Sans or else DejaVu Sans.
QFont QtFont(const TFont& Font);

// Color in Palette's role for text, the window-text colour for clWindowText.
QColor QtColor(TColor Color, const QPalette& Palette);
