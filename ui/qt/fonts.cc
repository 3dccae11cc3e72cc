#include "ui/qt/fonts.h"

#include <QFontInfo>

#include "ui/qt/peers.h"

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
  if (name == QLatin1String("System") && QFontInfo(font).family() != name) {
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
  }
  return font;
}

QColor QtColor(TColor Color, const QPalette& Palette) {
  if (Color == clWindowText) return Palette.color(QPalette::WindowText);
  return {RedOf(Color), GreenOf(Color), BlueOf(Color)};
}
