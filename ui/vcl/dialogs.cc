// The parts of the dialogs that are the same on every backend.

#include "ui/vcl/dialogs.h"

#include "ui/texts.h"

String MessageDlgCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning:
      return texts::kWarningCaption;
    case mtError:
      return texts::kErrorCaption;
    case mtInformation:
      return texts::kInformationCaption;
    case mtConfirmation:
      return texts::kConfirmCaption;
  }
  return "";
}
