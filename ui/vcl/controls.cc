// The parts of the controls that are the same on every backend.

#include "ui/vcl/controls.h"

void TBitBtn::SetKind(TBitBtnKind Kind) {
  kind_ = Kind;
  switch (Kind) {
    case bkOK:
      SetCaption("OK");
      SetGlyph("ok");
      SetDefault(true);
      break;
    case bkCancel:
      SetCaption("Cancel");
      SetGlyph("cancel");
      SetCancel(true);
      break;
    case bkCustom:
      break;
  }
}

void TBitBtn::Click() {
  DispatchEvent([this] {
    if (OnClick) OnClick(this);
  });
}
