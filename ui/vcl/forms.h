#pragma once

// Stands in for the VCL's TForm: a top-level window with a caption, an outer
// position and the client area of its designed size, a font, the control
// that has the focus at first, a default and a cancel button, and a tab
// order.
//
// The keys are those of a VCL form: Enter presses the focused button, or
// else the default button; Esc presses the cancel button; Tab moves through
// the tab order.

#include <functional>
#include <vector>

#include "ui/vcl/classes.h"
#include "ui/vcl/controls.h"
#include "ui/vcl/graphics.h"

// The frame that the platform the forms were designed on drew around a form:
// a sizeable border on each side and the caption above, at 96 pixels per inch.
inline constexpr int kDesignedBorderWidth = 4;
inline constexpr int kDesignedCaptionHeight = 20;

// A width and a height in pixels.
struct TSize {
  int Width = 0;
  int Height = 0;
};

// The client area of a form designed with the outer size Width x Height: that
// size less the designed frame. The backends keep this area, whatever frame
// their platform draws.
constexpr TSize DesignedClientSize(int Width, int Height) {
  return {Width - 2 * kDesignedBorderWidth,
          Height - 2 * kDesignedBorderWidth - kDesignedCaptionHeight};
}

class TForm : public TWinControl {
 public:
  // Makes the window, hidden.
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  String Caption() const;
  void SetCaption(const String& Caption);

  // The window's outer position and its designed outer size, frame included,
  // in pixels at 96 pixels per inch. The window takes the position, and the
  // client area that the size gives (DesignedClientSize), scaled to its DPI.
  void SetBounds(int Left, int Top, int Width, int Height);
  // The font of the form and of every control that sets none of its own.
  void SetFont(const TFont& Font);

  // The control that has the focus when the form is shown.
  TControl* ActiveControl() const { return active_control_; }
  void SetActiveControl(TControl* Control) { active_control_ = Control; }

  // The owned button that Esc presses (TBitBtn::SetCancel); null if none.
  TBitBtn* CancelButton() const;

  // Call when the form's controls are made: puts the controls that have a
  // tab order into that order and gives the focus to the active control.
  void Loaded();

  // The owned controls that have a tab order (TControl::TabOrder), in that
  // order; those of one number in the order of their creation.
  std::vector<TControl*> TabOrdered() const;

  // Shows the form, raised and active, with the focus on the active control.
  void Show();

  // Lets the user drop one file from a file manager onto the form; Handler
  // receives its full path. Anything else dropped is refused.
  void AcceptDroppedFile(std::function<void(const String&)> Handler);

  // Called when the user closes the window (the close box or the system
  // menu), and on Esc when the form has no cancel button; the application
  // ends the program when it is the main form.
  TNotifyEvent OnClose;

  // For the backend. Esc: presses the cancel button, or closes the form
  // without one.
  void EscapePressed();
  // For the backend: the window was closed by the user.
  void Closed();
  // For the backend: a dropped file; false when the form takes none.
  bool FileDropped(const String& FileName);
  bool TakesDroppedFiles() const { return static_cast<bool>(on_drop_file_); }

 private:
  TControl* active_control_ = nullptr;
  std::function<void(const String&)> on_drop_file_;
};
