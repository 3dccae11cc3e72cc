// quorvel-render-picture: draws an SVG picture at given sizes, at build time,
// so that the window shows its pictures without parsing SVG as it starts.
//
//   quorvel-render-picture SVG OUT_PREFIX SIZE...
//
// Writes OUT_PREFIX-SIZE.argb32 for each SIZE: the picture drawn by Qt SVG
// into a SIZE x SIZE image, its rows of premultiplied ARGB32 pixels as they
// lie in memory. Exits with status 1 and a message when the SVG cannot be
// read or a file cannot be written.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: quorvel-render-picture SVG OUT_PREFIX SIZE...\n");
    return 1;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "quorvel-render-picture: cannot read the SVG %s\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "quorvel-render-picture: not a size: %s\n", argv[i]);
      return 1;
    }
    // As the window drew it from the SVG: transparent, the picture filling
    // the image.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    const QString name = QString::fromLocal8Bit(argv[2]) + QLatin1Char('-') +
                         QString::number(size) + QStringLiteral(".argb32");
    QFile out(name);
    const auto bytes = static_cast<qint64>(image.sizeInBytes());
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes ||
        !out.flush()) {
      std::fprintf(stderr, "quorvel-render-picture: cannot write %s: %s\n", qPrintable(name),
                   qPrintable(out.errorString()));
      return 1;
    }
  }
  return 0;
}
