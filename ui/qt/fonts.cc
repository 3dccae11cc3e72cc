#include "ui/qt/fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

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
  const bool times = name == QLatin1String("Times New Roman");
  if (!times && name != QLatin1String("System")) return font;
  const QStringList families = QFontDatabase::families();
  if (Installed(families, name)) return font;
  // The stand-in, named as installed: asked for by the missing name, Qt
  // would first look up that name's fallbacks through fontconfig, before
  // the first paint. One family, the first installed: with two, Qt looks up
  // the fallbacks of the first. A glyph the font lacks (in a file name)
  // still comes from fontconfig's fallbacks.
  const QStringList candidates =
      times ? QStringList{QStringLiteral("Liberation Serif")}
            : QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
  const auto installed = std::find_if(candidates.begin(), candidates.end(),
                                      [&](const QString& c) { return Installed(families, c); });
  if (installed != candidates.end()) {
    font.setFamilies({*installed});
  } else if (!times) {
    font.setFamilies(candidates);  // fontconfig finds a sans-serif
  }
  if (!times) {
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
  }
  return font;
}

QColor QtColor(TColor Color, const QPalette& Palette) {
  if (Color == clWindowText) return Palette.color(QPalette::WindowText);
  return {RedOf(Color), GreenOf(Color), BlueOf(Color)};
}
