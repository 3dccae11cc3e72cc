#include "ui/Main.h"

#include <QFile>

#include "sort/sort_form_unit.h"
#include "ui/pictures.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* Owner) : TForm(Owner) {
  // The form as designed (its .dfm), laid out for 96 pixels per inch.
  SetCaption(QStringLiteral("Utilities"));
  SetBounds(240, 150, 247, 212);
  setFont(VclFont(QStringLiteral("System"), 13));

  Label3 = new TLabel(this);
  Label3->SetBounds(16, 5, 207, 19);
  Label3->SetCaption(QStringLiteral("Quorvel"));
  Label3->SetFont(VclFont(QStringLiteral("Times New Roman"), 17));  // window-text colour

  Bevel1 = new TBevel(this);
  Bevel1->SetBounds(8, 32, 217, 9);

  btnFind = new TBitBtn(this);
  btnFind->SetBounds(36, 44, 169, 25);
  btnFind->SetCaption(QStringLiteral("Find .PAS file.."));
  btnFind->SetGlyph(Picture(QStringLiteral("find")));  // NumGlyphs 2
  btnFind->SetTabOrder(1);
  btnFind->OnClick = Method(this, &TfrmMain::btnFindClick);

  Label1 = new TLabel(this);
  Label1->SetBounds(63, 76, 115, 16);
  Label1->SetCaption(QStringLiteral("Delphi file to sort:"));
  Label1->SetFont(VclFont(QStringLiteral("System"), 13));
  Label1->SetFontColor(clNavy);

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
  Label2->SetCaption(QStringLiteral("By Brannoch  3/1/96"));
  Label2->SetFont(VclFont(QStringLiteral("Times New Roman"), 13));
  Label2->SetFontColor(clGray);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetDefaultExt(QStringLiteral("PAS"));
  OpenDialog1->SetFilter(QStringLiteral("Pascal Files|*.PAS|All Files|*.*"));

  SetActiveControl(btnFind);
  // An addition to the design: one file dropped from a file manager goes
  // into the box, as a choice in the dialog does.
  AcceptDroppedFile([this](const QString& FileName) { ChooseFile(FileName); });
  Loaded();
}

void TfrmMain::btnCancelClick(TObject*) { Application->Terminate(); }

void TfrmMain::btnFindClick(TObject*) {
  OpenDialog1->Execute();
  editFile->SetText(OpenDialog1->FileName());
}

void TfrmMain::ChooseFile(const QString& FileName) {
  OpenDialog1->SetFileName(FileName);
  editFile->SetText(OpenDialog1->FileName());
}

void TfrmMain::btnOKClick(TObject*) {
  if (editFile->Text().isEmpty()) {
    MessageDlg(QStringLiteral("You must specify a .PAS file!"), mtWarning, {mbOK}, 0);
    return;
  }
  // The whole name: a name cut to 80 characters could name another file.
  if (quorvel::SortFormUnit(QFile::encodeName(editFile->Text()).toStdString()))
    MessageDlg(QStringLiteral("The file was sorted!"), mtConfirmation, {mbOK}, 0);
}
