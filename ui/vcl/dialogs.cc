// The parts of the dialogs that are the same on every backend.

#include "ui/vcl/dialogs.h"

String MessageDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirm";
  }
  return "";
}
