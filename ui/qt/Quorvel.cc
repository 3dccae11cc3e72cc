// Program Quorvel: the window's program start.

#include <QCommandLineParser>
#include <QEvent>
#include <QObject>
#include <cstdio>

#include "env/process_start.h"
#include "generated/version.h"
#include "ui/Main.h"
#include "ui/qt/display_guard.h"
#include "ui/qt/file_names.h"
#include "ui/qt/peers.h"
#include "ui/qt/screenshot.h"
#include "ui/texts.h"
#include "ui/vcl/application.h"

namespace {

// Ends the message loop, with exit code 0, once the window has first been
// painted (--quit-after-paint, for timing the start).
class QuitAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Sees each event before the watched widget does. The result of the base class, false, lets the
  // event go on, so the window still paints itself.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      Application->Terminate();  // queued: the paint completes first
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  // Set at the first paint, so that later repaints do not queue another exit.
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file, and before Qt starts a thread: every
  // thread then blocks the interruptions, which wait for a replace under way.
  quorvel::StartWindowProcess();
  // --help and --version need no display: for them Qt starts without one.
  const bool text_only = AsksOnlyForText(argc, argv);
  if (text_only) qputenv("QT_QPA_PLATFORM", "minimal");
  TApplication App = StartWindowSystemOrExit(argc, argv, "quorvel", text_only);

  QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
  QCommandLineParser options;
  options.setApplicationDescription(QString::fromUtf8(texts::kProgramDescription));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(QStringLiteral("FILE"), QString::fromUtf8(texts::kFileArgument),
                                QStringLiteral("[FILE]"));
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QString::fromUtf8(texts::kScreenshotOption),
                                      QStringLiteral("FILE"));
  const QCommandLineOption quit_after_paint(QStringLiteral("quit-after-paint"),
                                            QString::fromUtf8(texts::kQuitAfterPaintOption));
  options.addOption(screenshot);
  options.addOption(quit_after_paint);
  options.process(QCoreApplication::arguments());
  const QStringList files = options.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "quorvel: %s\n",
                 qPrintable(QString::fromUtf8(texts::kTooManyFiles).arg(files.size())));
    return 1;
  }

  Application->SetTitle("Quorvel");
  Application->CreateForm(frmMain);
  // As a choice in the dialog gives it: the full path, which the dialog
  // then opens with.
  if (!files.isEmpty()) frmMain->ChooseFile(CommandLineFileName(argc, argv, files.first()));
  if (options.isSet(screenshot)) {
    QString error;
    if (!SaveWindowPicture(frmMain, options.value(screenshot), &error)) {
      std::fprintf(
          stderr, "quorvel: %s\n",
          qPrintable(QString::fromUtf8(texts::kCannotWrite).arg(options.value(screenshot), error)));
      return 1;
    }
    return 0;
  }
  if (options.isSet(quit_after_paint))
    QtWidget(frmMain)->installEventFilter(new QuitAfterFirstPaint(QtWidget(frmMain)));
  Application->Run();
  return 0;
}
