#pragma once

// Stands in for the VCL's application object (Forms unit): the title, the
// creation of the forms, the message loop, the request to end, and the error
// display. It is also the one place where an exception that escapes an event
// handler is caught, so that none crosses Qt's event loop.

#include <QString>
#include <memory>
#include <vector>

class QApplication;
class QObject;
class TForm;

// The sender that an event handler receives.
using TObject = QObject;

class TApplication {
 public:
  // Starts the Qt application for the program.
  TApplication(int& argc, char** argv);
  // Stands over the Qt application that already exists (the tests make one).
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Names the program; captions the error display.
  const QString& Title() const { return title_; }
  void SetTitle(const QString& Title) { title_ = Title; }

  // Creates a form of class TFormClass into Reference. The application owns
  // it; the first form created is the main form.
  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    Reference = new TFormClass();
    AddForm(Reference);
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main form and processes messages until Terminate. Returns the
  // exit code of the loop.
  int Run();
  // Asks the message loop to end with exit code 0, as PostQuitMessage(0)
  // does: the request is queued, and the loop ends when it comes to it.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Runs an event handler. An exception that escapes it goes to
  // HandleException, so that none reaches Qt.
  template <class Code>
  void Dispatch(Code&& handler) noexcept {
    try {
      handler();
    } catch (...) {
      HandleException();
    }
  }
  // Shows the exception that is being handled. Call it only inside a catch.
  void HandleException() noexcept;
  // The error display: Message with a full stop appended, in a box captioned
  // with the title cut to 63 characters, with the stop icon and one OK
  // button. Returns when the user has closed the box.
  void ShowException(const QString& Message);

 private:
  void AddForm(TForm* Form);

  std::unique_ptr<QApplication> qt_application_;
  QString title_;
  std::vector<TForm*> forms_;  // owned, in the order of creation
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

// The program's one application object, as in the VCL. Set while a
// TApplication exists.
extern TApplication* Application;
