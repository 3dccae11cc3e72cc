#pragma once

// Stands in for the VCL's dialogs: the open-file dialog TOpenDialog, the
// message dialog MessageDlg, and the system's message box that the error
// display uses.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <initializer_list>

// The open-file dialog, a component that the form owns and that is not
// visible on it. Execute shows Qt's own file dialog (never the desktop's, so
// that it behaves the same everywhere and tests can drive it).
class TOpenDialog : public QObject {
 public:
  explicit TOpenDialog(QObject* Owner);

  // The filter as the VCL writes it: "Caption|patterns|Caption|patterns",
  // several patterns parted by ';'. The captions are shown as they stand;
  // the pattern *.* means every file.
  QString Filter() const { return filter_; }
  void SetFilter(const QString& Filter) { filter_ = Filter; }
  // The filter chosen at first, counted from 1; after a choice, the filter
  // the user chose.
  int FilterIndex() const { return filter_index_; }
  void SetFilterIndex(int FilterIndex) { filter_index_ = FilterIndex; }
  // Appended to a name typed without an extension.
  QString DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const QString& DefaultExt) { default_ext_ = DefaultExt; }
  // The dialog's caption; "Open" when empty.
  QString Title() const { return title_; }
  void SetTitle(const QString& Title) { title_ = Title; }
  // The chosen file's full path. It is kept from one Execute to the next:
  // the dialog opens with it filled in, and a cancel leaves it as it was.
  QString FileName() const { return file_name_; }
  void SetFileName(const QString& FileName) { file_name_ = FileName; }

  // Shows the dialog (modal). Returns true when the user chose a file, which
  // FileName then names; false when the user cancelled.
  bool Execute();

  // The name the dialog returned, mended for names on a file system that
  // heeds case: when Name does not exist but exactly one file in its folder
  // has that name without regard to case, that file's real name. And when
  // Name is a name without extension plus "." DefaultExt (Qt appends it even
  // to a file chosen under "All Files") and only the name without it exists,
  // that one.
  static QString RealFileName(const QString& Name, const QString& DefaultExt);

  // Qt's name filters for a VCL filter text.
  static QStringList NameFilters(const QString& Filter);

 private:
  QString filter_;
  int filter_index_ = 1;
  QString default_ext_;
  QString title_;
  QString file_name_;
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbOK };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;
inline constexpr int mrOk = 1;

// The message dialog: Msg in a modal box captioned after its type
// ("Warning", "Error", "Information", "Confirm"; the application's title for
// mtCustom), with the type's icon and the buttons asked for (here "&OK"
// alone), centred on the screen. Returns the button pressed (mrOk).
int MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);

// The system's message box: Text in a modal box captioned Caption, with Icon
// and one "OK" button, centred on the screen.
void ShowMessageBox(const QString& Caption, const QString& Text, QMessageBox::Icon Icon);
