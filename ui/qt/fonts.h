#pragma once

// The layer's fonts and colours as Qt's.

#include <QColor>
#include <QFont>
#include <QPalette>

#include "ui/vcl/graphics.h"

// A font as the VCL names it. "Times New Roman" resolves through fontconfig
// (to Liberation Serif). The old bitmap font "System" has no equal here: when
// no font of that name exists, a bold sans-serif of the same height stands in
// for it.
QFont QtFont(const TFont& Font);

// Color in Palette's role for text, the window-text colour for clWindowText.
QColor QtColor(TColor Color, const QPalette& Palette);
