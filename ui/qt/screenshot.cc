/*
 * Builds the picture of a form from the widget itself instead of copying the screen: the client
 * area is grabbed, and a frame and title bar are drawn around it by the widget's style. Saving
 * first shows the form and runs the event loop until its window is exposed, then writes the
 * composed image as PNG.
 */
#include "ui/qt/screenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWindow>

#include "ui/qt/peers.h"

QImage WindowPicture(TForm* Form) { return WindowPicture(QtWidget(Form)); }

QImage WindowPicture(QWidget* Form) {
  const QPixmap client = Form->grab();
  const qreal ratio = client.devicePixelRatio();
  // The frame that the form was designed with.
  const int border = kDesignedBorderWidth;
  const int caption = kDesignedCaptionHeight;
  const QSize outer(Form->width() + 2 * border, Form->height() + 2 * border + caption);

  // The image is sized in device pixels: at ratio 1.5, an outer size of 400 x 300 gives 600 x 450.
  // With the ratio set before the painter starts, all drawing below stays in logical coordinates.
  QImage image(outer * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Form->palette().color(QPalette::Window));
  QPainter painter(&image);
  QStyle* style = Form->style();

  QStyleOptionFrame frame;
  frame.initFrom(Form);
  frame.rect = QRect(QPoint(0, 0), outer);
  frame.lineWidth = 1;
  frame.state |= QStyle::State_Active;
  style->drawPrimitive(QStyle::PE_FrameWindow, &frame, &painter, Form);

  QStyleOptionTitleBar bar;
  bar.initFrom(Form);
  bar.rect = QRect(border, border, Form->width(), caption);
  bar.text = Form->windowTitle();
  bar.icon = Form->windowIcon();
  bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
  bar.titleBarState = Qt::WindowActive;
  bar.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarSysMenu |
                    QStyle::SC_TitleBarMinButton | QStyle::SC_TitleBarMaxButton |
                    QStyle::SC_TitleBarCloseButton;
  bar.state |= QStyle::State_Active | QStyle::State_Enabled;
  style->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter, Form);

  painter.drawPixmap(border, border + caption, client);
  painter.end();
  return image;
}

bool SaveWindowPicture(TForm* Form, const QString& FileName, QString* Error) {
  Form->Show();
  QWidget* window = QtWidget(Form);
  QElapsedTimer waited;
  waited.start();
  // Gives up after five seconds without reporting an error; the picture is then taken anyway. A
  // widget without a window handle skips the wait.
  while (window->windowHandle() != nullptr && !window->windowHandle()->isExposed() &&
         waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  QCoreApplication::processEvents();
  QImageWriter writer(FileName, "png");
  // Error is written only on failure and must not be null.
  if (!writer.write(WindowPicture(Form))) {
    *Error = writer.errorString();
    return false;
  }
  return true;
}
