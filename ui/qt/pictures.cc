#include "ui/qt/pictures.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QStyle>
#include <QStyleOption>
#include <utility>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitPictures() {
  Q_INIT_RESOURCE(quorvel);
  Q_INIT_RESOURCE(quorvel_rendered);
}

namespace {

void EnsurePictures() {
  static const bool done = [] {
    InitPictures();
    return true;
  }();
  (void)done;
}

// The picture :/pictures/NAME.svg at Size. The build draws each picture at
// the sizes the window asks for at scales of 100 % to 300 %, with Qt SVG, into
// :/pictures/NAME-SIZE.argb32; other sizes are drawn from the SVG by Qt's SVG
// icon engine, a plugin loaded on first use, which draws it the same way.
QPixmap Render(const QString& Name, const QSize& Size) {
  if (Size.isEmpty()) return {};
  if (Size.width() == Size.height()) {
    const QResource drawn(QStringLiteral(":/pictures/%1-%2.argb32").arg(Name).arg(Size.width()));
    if (drawn.isValid()) {
      const QByteArray pixels = drawn.uncompressedData();
      if (pixels.size() == qsizetype{4} * Size.width() * Size.height()) {
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), Size.width(),
                           Size.height(), 4 * Size.width(), QImage::Format_ARGB32_Premultiplied);
        return QPixmap::fromImage(image.copy());  // the copy outlives pixels
      }
    }
  }
  return QIcon(QStringLiteral(":/pictures/%1.svg").arg(Name)).pixmap(Size, 1.0);
}

// Draws an SVG picture at any size, with a second picture for the disabled
// state or, without one, the picture greyed by the style.
class SvgPicture : public QIconEngine {
 public:
  SvgPicture(QString Normal, QString Disabled)
      : normal_(std::move(Normal)), disabled_(std::move(Disabled)) {}

  QIconEngine* clone() const override { return new SvgPicture(normal_, disabled_); }

  QString key() const override { return QStringLiteral("quorvel-svg"); }

  QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override { return Size; }

  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) override {
    const bool own_disabled = Mode == QIcon::Disabled && !disabled_.isEmpty();
    QPixmap picture = Render(own_disabled ? disabled_ : normal_, Size);
    if (Mode != QIcon::Normal && !own_disabled && !picture.isNull()) {
      QStyleOption option;
      option.palette = QApplication::palette();
      picture = QApplication::style()->generatedIconPixmap(Mode, picture, &option);
    }
    return picture;
  }

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    const qreal ratio = Painter->device() != nullptr ? Painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture = pixmap((QSizeF(Rect.size()) * ratio).toSize(), Mode, State);
    picture.setDevicePixelRatio(ratio);
    Painter->drawPixmap(Rect, picture);
  }

 private:
  QString normal_;    // NAME of :/pictures/NAME.svg
  QString disabled_;  // the same for the disabled state; empty without one
};

}  // namespace

QIcon Picture(const QString& Name) {
  EnsurePictures();
  const QString base = QStringLiteral(":/pictures/") + Name;
  if (!QFile::exists(base + QStringLiteral(".svg"))) return {};
  const QString disabled = Name + QStringLiteral("-disabled");
  return QIcon(new SvgPicture(
      Name, QFile::exists(base + QStringLiteral("-disabled.svg")) ? disabled : QString()));
}

QIcon ApplicationIcon() { return Picture(QStringLiteral("quorvel")); }
