// The parts of the controls that are the same on every backend.

#include "ui/vcl/controls.h"

#include "ui/texts.h"

void TBitBtn::SetKind(TBitBtnKind Kind) {
  kind_ = Kind;
  switch (Kind) {
    case bkOK:
      SetCaption(texts::kOKKind);
      SetGlyph("ok");
      SetDefault(true);
      break;
    case bkCancel:
      SetCaption(texts::kCancelKind);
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
