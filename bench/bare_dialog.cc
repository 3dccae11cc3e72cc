// quorvel-bare-dialog: a Qt dialog of the main window's size that shows one
// label of text, so that it starts fontconfig as the window does: the
// baseline for the window's start-up. With --quit-after-paint it ends as soon
// as it has painted once.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QPaintEvent>
#include <cstring>

namespace {

class BareDialog final : public QDialog {
 public:
  explicit BareDialog(bool quit_after_paint) : quit_after_paint_(quit_after_paint) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    if (quit_after_paint_) {
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
  }

 private:
  bool quit_after_paint_;
};

}  // namespace

int main(int argc, char** argv) {
  bool quit_after_paint = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after-paint") == 0) quit_after_paint = true;
  }
  QApplication app(argc, argv);
  BareDialog dialog(quit_after_paint);
  dialog.setWindowTitle("Utilities");
  dialog.resize(247, 212);
  QLabel label(QStringLiteral("Choose a form unit to sort."), &dialog);
  label.move(8, 8);
  dialog.show();
  return app.exec();
}
