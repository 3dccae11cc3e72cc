#include "ui/qt/pictures.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <utility>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitPictures() { Q_INIT_RESOURCE(quorvel); }

namespace {

void EnsurePictures() {
  static const bool done = [] {
    InitPictures();
    return true;
  }();
  (void)done;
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
  static QPixmap Render(const QString& FileName, const QSize& Size) {
    QSvgRenderer renderer(FileName);
    if (!renderer.isValid() || Size.isEmpty()) return {};
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(Size)));
    painter.end();
    return QPixmap::fromImage(image);
  }

  QString normal_;
  QString disabled_;
};

}  // namespace

QIcon Picture(const QString& Name) {
  EnsurePictures();
  const QString base = QStringLiteral(":/pictures/") + Name;
  const QString normal = base + QStringLiteral(".svg");
  if (!QFile::exists(normal)) return {};
  const QString disabled = base + QStringLiteral("-disabled.svg");
  return QIcon(new SvgPicture(normal, QFile::exists(disabled) ? disabled : QString()));
}

QIcon ApplicationIcon() { return Picture(QStringLiteral("quorvel")); }
