#include "ui/Main.h"

#include "sort/sort_form_unit.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner) {
  // The form as designed (its .dfm), laid out for 96 pixels per inch.
  SetCaption("Utilities");
  SetBounds(240, 150, 247, 212);
  SetFont({"System", 13});

  Label3 = new TLabel(this);
  Label3->SetBounds(16, 5, 207, 19);
  Label3->SetCaption("Quorvel");
  Label3->SetFont({"Times New Roman", 17, clWindowText});

  Bevel1 = new TBevel(this);
  Bevel1->SetBounds(8, 32, 217, 9);

  btnFind = new TBitBtn(this);
  btnFind->SetBounds(36, 44, 169, 25);
  btnFind->SetCaption("Find .PAS file..");
  btnFind->SetGlyph("find");  // NumGlyphs 2
  btnFind->SetTabOrder(1);
  btnFind->OnClick = Method(this, &TfrmMain::btnFindClick);

  Label1 = new TLabel(this);
  Label1->SetBounds(63, 76, 115, 16);
  Label1->SetCaption("Delphi file to sort:");
  Label1->SetFont({"System", 13, clNavy});

  editFile = new TEdit(this);
  editFile->SetBounds(16, 96, 209, 24);
  editFile->SetReadOnly(true);
  editFile->SetTabOrder(0);

  btnOK = new TBitBtn(this);
  btnOK->SetBounds(16, 136, 89, 25);
  btnOK->SetKind(bkOK);
  btnOK->SetTabOrder(2);
  btnOK->OnClick = Method(this, &TfrmMain::btnOKClick);

  btnCancel = new TBitBtn(this);
  btnCancel->SetBounds(136, 136, 89, 25);
  btnCancel->SetKind(bkCancel);
  btnCancel->SetTabOrder(3);
  btnCancel->OnClick = Method(this, &TfrmMain::btnCancelClick);

  Label2 = new TLabel(this);
  Label2->SetBounds(64, 168, 121, 15);
  Label2->SetCaption("By Brannoch  3/1/96");
  Label2->SetFont({"Times New Roman", 13, clGray});

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetDefaultExt("PAS");
  OpenDialog1->SetFilter("Pascal Files|*.PAS|All Files|*.*");

  SetActiveControl(btnFind);
  // An addition to the design: one file dropped from a file manager goes
  // into the box, as a choice in the dialog does.
  AcceptDroppedFile([this](const String& FileName) { ChooseFile(FileName); });
  Loaded();
}

void TfrmMain::btnCancelClick(TObject*) { Application->Terminate(); }

void TfrmMain::btnFindClick(TObject*) {
  OpenDialog1->Execute();
  editFile->SetText(OpenDialog1->FileName());
}

void TfrmMain::btnOKClick(TObject*) {
  if (editFile->Text().empty()) {
    MessageDlg("You must specify a .PAS file!", mtWarning, {mbOK}, 0);
    return;
  }
  // The whole name: a name cut to 80 characters could name another file.
  if (quorvel::SortFormUnit(editFile->Text()))
    MessageDlg("The file was sorted!", mtConfirmation, {mbOK}, 0);
}

void TfrmMain::ChooseFile(const String& FileName) {
  OpenDialog1->SetFileName(FileName);
  editFile->SetText(OpenDialog1->FileName());
}
