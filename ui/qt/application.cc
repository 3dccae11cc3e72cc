// The application object on Qt.

#include "ui/vcl/application.h"

#include <QIcon>
#include <QMetaObject>
#include <QSettings>

#include "ui/qt/peers.h"
#include "ui/qt/pictures.h"

namespace {

// Settings common to both ways of making the application object.
void SetUpQt() {
  // The program keeps no state between runs. Qt's own file dialog would keep
  // its history in the settings file that Qt programs share
  // (~/.config/QtProject.conf); send Qt's user settings where nothing can be
  // read or written instead. Quorvel itself has no settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("/dev/null/quorvel-keeps-no-settings"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QStringLiteral("/dev/null/quorvel-keeps-no-settings"));
  // The desktop entry quorvel.desktop names the program and its icon in the
  // task list. The title is kept apart from Qt's application display name,
  // which Qt would append to every window caption.
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvel"));
  QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : peer_(std::make_unique<Peer>()) {
  peer_->application = std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
  SetUpQt();
  BecomeTheApplication();
}

TApplication::TApplication() : peer_(std::make_unique<Peer>()) {
  SetUpQt();
  BecomeTheApplication();
}

TApplication::~TApplication() { ReleaseForms(); }

int TApplication::RunMessageLoop() { return QApplication::exec(); }

void TApplication::Terminate() {
  terminated_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
