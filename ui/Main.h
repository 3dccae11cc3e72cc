#pragma once

// Unit Main: the main window frmMain of class TfrmMain.

#include "ui/vcl/application.h"
#include "ui/vcl/controls.h"
#include "ui/vcl/dialogs.h"
#include "ui/vcl/forms.h"

class TfrmMain : public TForm {
 public:
  TBevel* Bevel1;
  TBitBtn* btnCancel;
  TBitBtn* btnFind;
  TBitBtn* btnOK;
  TEdit* editFile;
  TLabel* Label1;
  TOpenDialog* OpenDialog1;
  TLabel* Label2;
  TLabel* Label3;
  void btnCancelClick(TObject* Sender);
  void btnFindClick(TObject* Sender);
  void btnOKClick(TObject* Sender);

  // Builds the form as designed.
  explicit TfrmMain(TComponent* Owner);

  // An addition to the design, for a file dropped on the window or named on
  // the command line: puts FileName into the box and into OpenDialog1, as a
  // choice in the dialog does, so that Find then Cancel keeps it.
  void ChooseFile(const String& FileName);
};

extern TfrmMain* frmMain;
