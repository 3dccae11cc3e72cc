#pragma once

// Stands in for the VCL controls the window uses: TLabel, TBevel, TEdit and
// TBitBtn, with the properties the form sets (bounds, caption, font, colour,
// tab order, kind, glyph, default, cancel, read-only, OnClick).

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

#include "ui/application.h"

// The dynamic property under which a control keeps its tab order until
// TForm::Loaded puts the controls into it.
inline constexpr char kTabOrderProperty[] = "TabOrder";

// A click handler: TNotifyEvent.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The method Handler of Object as an event handler, as a .dfm names it:
// OnClick = btnOKClick.
template <class TClass>
TNotifyEvent Method(TClass* Object, void (TClass::*Handler)(TObject*)) {
  return [Object, Handler](TObject* Sender) { (Object->*Handler)(Sender); };
}

// Colours the form uses.
inline const QColor clNavy{0x00, 0x00, 0x80};
inline const QColor clGray{0x80, 0x80, 0x80};

// A font as the VCL names it: a face and a character height in pixels.
// "Times New Roman" resolves through fontconfig (to Liberation Serif). The old
// bitmap font "System" has no equal here: when no font of that name exists, a
// bold sans-serif of the same height stands in for it.
QFont VclFont(const QString& Name, int Height);

class TLabel : public QLabel {
 public:
  explicit TLabel(QWidget* Owner);
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }
  QString Caption() const { return text(); }
  void SetCaption(const QString& Caption) { setText(Caption); }
  void SetFont(const QFont& Font) { setFont(Font); }
  // The font's colour; the window-text colour unless set.
  void SetFontColor(const QColor& Color);
};

// A bevel: here only its shape bsTopLine in the style bsLowered, a single
// etched line along its top edge.
class TBevel : public QWidget {
 public:
  explicit TBevel(QWidget* Owner);
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TEdit : public QLineEdit {
 public:
  explicit TEdit(QWidget* Owner);
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }
  QString Text() const { return text(); }
  // Sets the text; its tooltip shows the whole text, which a long path
  // does not fit the box.
  void SetText(const QString& Text) {
    setText(Text);
    setToolTip(Text);
  }
  void SetReadOnly(bool ReadOnly) { setReadOnly(ReadOnly); }
  void SetTabOrder(int TabOrder) { setProperty(kTabOrderProperty, TabOrder); }
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel };

// A button with a picture (glyph) left of its caption.
class TBitBtn : public QPushButton {
 public:
  explicit TBitBtn(QWidget* Owner);
  void SetBounds(int Left, int Top, int Width, int Height) {
    setGeometry(Left, Top, Width, Height);
  }
  QString Caption() const { return text(); }
  void SetCaption(const QString& Caption) { setText(Caption); }
  void SetTabOrder(int TabOrder) { setProperty(kTabOrderProperty, TabOrder); }
  // The kind sets the caption, the glyph, and Default (bkOK) or Cancel
  // (bkCancel), as the VCL does.
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind Kind);
  // A 16 x 16 picture; with NumGlyphs 2, Glyph has a second image for the
  // disabled state.
  void SetGlyph(const QIcon& Glyph) { setIcon(Glyph); }
  // The form's default button: Enter presses it unless another button has
  // the focus.
  void SetDefault(bool Default) { setDefault(Default); }
  // The form's cancel button: Esc presses it wherever the focus is.
  void SetCancel(bool Cancel);
  // Presses the button: runs OnClick through the application, which shows an
  // error that escapes it.
  void Click() { click(); }

  TNotifyEvent OnClick;

 private:
  TBitBtnKind kind_ = bkCustom;
};
