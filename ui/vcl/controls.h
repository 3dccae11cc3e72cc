#pragma once

// Stands in for the VCL controls the window uses (Controls, StdCtrls,
// ExtCtrls and Buttons units): TLabel, TBevel, TEdit and TBitBtn, with the
// properties the form sets. Each control is a window of the backend, made
// inside the window of its owner.

#include <memory>

#include "ui/vcl/classes.h"
#include "ui/vcl/graphics.h"

class TWinControl;

// A control: a rectangle on its owner's window.
class TControl : public TComponent {
 public:
  // The backend's window for the control; defined by each backend.
  struct Peer;

  // A control owned by Owner; the derived class makes its window.
  explicit TControl(TComponent* Owner);
  // Destroys the owned controls, then the window.
  ~TControl() override;

  // Position and size on the owner, in pixels at 96 pixels per inch.
  void SetBounds(int Left, int Top, int Width, int Height);
  // The tab order among the owner's controls, counted from 0; -1 when the
  // control takes no part (labels, bevels).
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int TabOrder) { tab_order_ = TabOrder; }

  // The backend's window; null for a control whose backend made none.
  Peer* GetPeer() const { return peer_.get(); }

 protected:
  void SetPeer(std::unique_ptr<Peer> Window);

 private:
  std::unique_ptr<Peer> peer_;
  int tab_order_ = -1;
};

// A control that holds others: the form.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TWinControl* Owner);
  String Caption() const;
  void SetCaption(const String& Caption);
  // The font, with its colour; the form's font unless set.
  void SetFont(const TFont& Font);
};

// A bevel: here only its shape bsTopLine in the style bsLowered, a single
// etched line along its top edge.
class TBevel : public TControl {
 public:
  explicit TBevel(TWinControl* Owner);
};

// A one-line edit box.
class TEdit : public TControl {
 public:
  explicit TEdit(TWinControl* Owner);
  String Text() const;
  // Sets the text; the box's tooltip shows it whole, which a long path does
  // not fit the box. Text() gives back the bytes set, also those of a file
  // name that is not UTF-8, which the box shows as best it can.
  void SetText(const String& Text);
  void SetReadOnly(bool ReadOnly);
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel };

// A button with a picture (glyph) left of its caption.
class TBitBtn : public TControl {
 public:
  explicit TBitBtn(TWinControl* Owner);
  String Caption() const;
  void SetCaption(const String& Caption);
  // The kind sets the caption, the glyph, and Default (bkOK) or Cancel
  // (bkCancel), as the VCL does.
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind Kind);
  // The picture of the program's pictures named Name (16 x 16); with a
  // second image for the disabled state when the pictures have one
  // (NumGlyphs 2). An unknown name shows no picture.
  void SetGlyph(const String& Name);
  // The form's default button: Enter presses it unless another button has
  // the focus.
  bool Default() const { return default_; }
  void SetDefault(bool Default);
  // The form's cancel button: Esc presses it wherever the focus is.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool Cancel) { cancel_ = Cancel; }
  // Presses the button: runs OnClick through DispatchEvent.
  void Click();

  TNotifyEvent OnClick;

 private:
  TBitBtnKind kind_ = bkCustom;
  bool default_ = false;
  bool cancel_ = false;
};
