#include "ui/qt/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include "ui/qt/peers.h"

namespace {

// Whether a font family of that name is installed. It asks the list of
// installed families rather than matching a font, which would load one and
// look up fallbacks for the name first.
bool Installed(const QStringList& Families, const QString& Name) {
  const QString with_foundry = Name + QStringLiteral(" [");
  for (const QString& family : Families) {
    if (family == Name || family.startsWith(with_foundry)) return true;
  }
  return false;
}

}  // namespace

QFont QtFont(const TFont& Font) {
  const QString name = QtString(Font.Name);
  // Every property set, as a VCL font has them all: nothing is taken from
  // the parent's font.
  QFont font(name);
  font.setPixelSize(Font.Height);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  if (name == QLatin1String("System")) {
    const QStringList families = QFontDatabase::families();
    if (!Installed(families, name)) {
      // The first of these installed, alone: with two, Qt looks up the
      // fallbacks of the first before the first paint. A glyph the font
      // lacks (in a file name) still comes from fontconfig's fallbacks.
      const QStringList candidates = {QStringLiteral("Liberation Sans"),
                                      QStringLiteral("DejaVu Sans")};
      QStringList stand_in = candidates;
      for (const QString& family : candidates) {
        if (Installed(families, family)) {
          stand_in = {family};
          break;
        }
      }
      font.setFamilies(stand_in);
      font.setStyleHint(QFont::SansSerif);
      font.setWeight(QFont::Bold);
    }
  }
  return font;
}

QColor QtColor(TColor Color, const QPalette& Palette) {
  if (Color == clWindowText) return Palette.color(QPalette::WindowText);
  return {RedOf(Color), GreenOf(Color), BlueOf(Color)};
}
