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
#include "ui/vcl/application.h"

namespace {

// Ends the message loop, with exit code 0, once the window has first been
// painted (--quit-after-paint, for timing the start).
class QuitAfterFirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      Application->Terminate();  // queued: the paint completes first
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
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
  options.setApplicationDescription(
      QStringLiteral("Opens the Quorvel window, in which a Delphi form unit is chosen and its\n"
                     "component declarations are sorted. A FILE given is put into the window's\n"
                     "box, as if chosen with \"Find .PAS file..\". The other options are for\n"
                     "checking the window; Qt's own options, such as -platform NAME, work too."));
  options.addHelpOption();
  options.addVersionOption();
  options.addPositionalArgument(QStringLiteral("FILE"),
                                QStringLiteral("The Delphi form unit to sort (optional)."),
                                QStringLiteral("[FILE]"));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Save a picture of the window as it opens to the PNG image FILE, "
                     "then exit (with QT_QPA_PLATFORM=offscreen, no display is needed)."),
      QStringLiteral("FILE"));
  const QCommandLineOption quit_after_paint(
      QStringLiteral("quit-after-paint"),
      QStringLiteral("Open the window and exit with status 0 as soon as it has first "
                     "been painted (for timing the start)."));
  options.addOption(screenshot);
  options.addOption(quit_after_paint);
  options.process(QCoreApplication::arguments());
  const QStringList files = options.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "quorvel: takes one FILE at most, not %d\n",
                 static_cast<int>(files.size()));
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
      std::fprintf(stderr, "quorvel: cannot write %s: %s\n", qPrintable(options.value(screenshot)),
                   qPrintable(error));
      return 1;
    }
    return 0;
  }
  if (options.isSet(quit_after_paint))
    QtWidget(frmMain)->installEventFilter(new QuitAfterFirstPaint(QtWidget(frmMain)));
  Application->Run();
  return 0;
}
