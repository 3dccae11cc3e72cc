#pragma once

// Stands in for the VCL's application object (Forms unit): the title, the
// creation of the forms, the message loop, the request to end, and the error
// display, which shows every exception that escapes an event handler.

#include <memory>
#include <vector>

#include "ui/vcl/classes.h"
#include "ui/vcl/forms.h"

class TApplication {
 public:
  // The backend's part of the application; defined by each backend.
  struct Peer;

  // Starts the window system for the program. A backend that cannot start
  // it ends the program (the Qt backend: see StartWindowSystemOrExit).
  TApplication(int& argc, char** argv);
  // Stands over a window system that is already started (the tests start
  // Qt themselves).
  TApplication();
  // Destroys the forms, newest first.
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Names the program; captions the error display.
  const String& Title() const { return title_; }
  void SetTitle(const String& Title) { title_ = Title; }

  // Creates a form of class TFormClass into Reference. The application owns
  // it; the first form created is the main form, whose closing ends the
  // program.
  template <class TFormClass>
  void CreateForm(TFormClass*& Reference) {
    Reference = new TFormClass(nullptr);
    KeepForm(Reference);
  }
  TForm* MainForm() const { return main_form_; }

  // Shows the main form and processes messages until Terminate. Returns the
  // exit code of the loop.
  int Run();
  // Asks the message loop to end with exit code 0, as PostQuitMessage(0)
  // does: the request is queued, and the loop ends when it comes to it.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Shows the exception that is being handled. Call it only inside a catch.
  void HandleException() noexcept;
  // The error display: Message with a full stop appended, in the system's
  // message box with the stop icon, captioned with the title cut to 63
  // characters. Returns when the user has closed the box.
  void ShowException(const String& Message);

  Peer* GetPeer() const { return peer_.get(); }

 private:
  void KeepForm(TForm* Form);
  // Makes this the program's Application, whose HandleException shows what
  // escapes an event handler. The backends' constructors end with it.
  void BecomeTheApplication();
  // Destroys the forms, newest first, and stops being the Application. The
  // backends' destructors (which know the Peer) are made of it.
  void ReleaseForms();
  // Processes messages until Terminate; returns the loop's exit code.
  // Defined by each backend.
  int RunMessageLoop();

  std::unique_ptr<Peer> peer_;
  String title_;
  std::vector<TForm*> forms_;  // owned, in the order of creation
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

// The program's one application object, as in the VCL. Set while a
// TApplication exists.
extern TApplication* Application;
