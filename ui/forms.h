#pragma once

// Stands in for the VCL's TForm: a top-level window with a caption, an outer
// position and size, the control that has the focus at first, a default and a
// cancel button, and a tab order.
//
// It derives from QDialog, which gives the keys of a VCL form: Enter presses
// the focused button, or else the default button; Esc presses the cancel
// button; the close box ends the program when the form is the main form.

#include <QDialog>
#include <QString>
#include <functional>

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class TBitBtn;

class TForm : public QDialog {
 public:
  explicit TForm(QWidget* Owner = nullptr);

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& Caption) { setWindowTitle(Caption); }

  // The window's outer position and size, frame included, as the original
  // platform gave them. The client area is that size less the frame that
  // platform drew: a sizeable border on each side and the caption above.
  void SetBounds(int Left, int Top, int Width, int Height);
  static constexpr int kBorderWidth = 4;
  static constexpr int kCaptionHeight = 20;

  // The control that has the focus when the form is shown.
  QWidget* ActiveControl() const { return active_control_; }
  void SetActiveControl(QWidget* Control) { active_control_ = Control; }

  // The button that Esc presses (TBitBtn::SetCancel sets it).
  TBitBtn* CancelButton() const { return cancel_button_; }
  void SetCancelButton(TBitBtn* Button) { cancel_button_ = Button; }

  // Call when the form's controls are made: puts the controls that have a
  // tab order (SetTabOrder) into that order and gives the focus to the
  // active control.
  void Loaded();

  // Shows the form, raised and active, with the focus on the active control.
  void Show();

  // Lets the user drop one file from a file manager onto the form; Handler
  // receives its full path. Anything else dropped is refused.
  void AcceptDroppedFile(std::function<void(const QString&)> Handler);

  // The path of the one local file that Data holds, or an empty text when it
  // holds anything else (several files, a folder, text).
  static QString DroppedFile(const QMimeData* Data);

 protected:
  // Esc: presses the cancel button, as the VCL does; without one, closes.
  void reject() override;
  // The close box or the system menu: the main form's closing ends the
  // program, as in the VCL.
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  QWidget* active_control_ = nullptr;
  TBitBtn* cancel_button_ = nullptr;
  std::function<void(const QString&)> on_drop_file_;
};
