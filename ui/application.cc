#include "ui/application.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>
#include <QSettings>
#include <exception>

#include "ui/dialogs.h"
#include "ui/forms.h"
#include "ui/pictures.h"

TApplication* Application = nullptr;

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

TApplication::TApplication(int& argc, char** argv)
    : qt_application_(std::make_unique<QApplication>(argc, argv)) {
  QCoreApplication::setApplicationName(QStringLiteral("quorvel"));
  SetUpQt();
  Application = this;
}

TApplication::TApplication() {
  SetUpQt();
  Application = this;
}

TApplication::~TApplication() {
  for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) delete *form;
  if (Application == this) Application = nullptr;
}

void TApplication::AddForm(TForm* Form) {
  forms_.push_back(Form);
  if (main_form_ == nullptr) main_form_ = Form;
}

int TApplication::Run() {
  if (main_form_ == nullptr) return 0;
  terminated_ = false;
  main_form_->Show();
  return QApplication::exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TApplication::HandleException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& error) {
      ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
      ShowException(QStringLiteral("Unknown error"));
    }
  } catch (...) {
    // Showing the box failed too (no memory, say); there is nothing left to
    // tell the user with, and nothing may reach Qt's event loop.
  }
}

void TApplication::ShowException(const QString& Message) {
  ShowMessageBox(title_.left(63), Message + QLatin1Char('.'), QMessageBox::Critical);
}
