#pragma once

// Stands in for the VCL's dialogs: the open-file dialog TOpenDialog, the
// message dialog MessageDlg, and the system's message box that the error
// display uses.

#include <initializer_list>

#include "ui/vcl/classes.h"

// The open-file dialog, a component that the form owns and that is not
// visible on it. Execute shows the backend's open-file dialog.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* Owner) : TComponent(Owner) {}

  // The filter as the VCL writes it: "Caption|patterns|Caption|patterns",
  // several patterns parted by ';'. The captions are shown as they stand;
  // the pattern *.* means every file.
  const String& Filter() const { return filter_; }
  void SetFilter(const String& Filter) { filter_ = Filter; }
  // The filter chosen at first, counted from 1; after a choice, the filter
  // the user chose.
  int FilterIndex() const { return filter_index_; }
  void SetFilterIndex(int FilterIndex) { filter_index_ = FilterIndex; }
  // Appended to a name typed without an extension.
  const String& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const String& DefaultExt) { default_ext_ = DefaultExt; }
  // The dialog's caption; "Open" when empty.
  const String& Title() const { return title_; }
  void SetTitle(const String& Title) { title_ = Title; }
  // The full path of the chosen file. It is kept from one use to the next:
  // the dialog opens with it filled in, and a cancel leaves it as it was.
  const String& FileName() const { return file_name_; }
  void SetFileName(const String& FileName) { file_name_ = FileName; }

  // Shows the dialog (modal) with the standard read-only check box, whose
  // state is not used; neither the file nor its folder need exist. Returns
  // true when the user chose a file, which FileName then names; false when
  // the user cancelled.
  bool Execute();

 private:
  String filter_;
  int filter_index_ = 1;
  String default_ext_;
  String title_;
  String file_name_;
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbOK };
using TMsgDlgButtons = std::initializer_list<TMsgDlgBtn>;
inline constexpr int mrOk = 1;

// The caption of a message dialog of type DlgType: "Warning", "Error",
// "Information" or "Confirm".
String MessageDlgCaption(TMsgDlgType DlgType);

// The message dialog: Msg in a modal box captioned after its type
// (MessageDlgCaption), with the type's icon and
// the buttons asked for (here "&OK" alone), centred on the screen. Returns
// the button pressed (mrOk).
int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);

// The system's message box with the stop icon: Text in a modal box captioned
// Caption, with its own OK button, centred on the screen. Returns when the
// user has closed it.
void ShowErrorBox(const String& Caption, const String& Text);
