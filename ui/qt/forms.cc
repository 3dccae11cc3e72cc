// The form on Qt: a QDialog, which gives the keys of a VCL form (Enter
// presses the focused button, or else the default button; Esc rejects).

#include "ui/vcl/forms.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "ui/qt/file_names.h"
#include "ui/qt/fonts.h"
#include "ui/qt/peers.h"

namespace {

// The path of the one local file that Data holds, its bytes kept, or an
// empty text when it holds anything else (several files, a folder, text).
String DroppedFile(const QMimeData* Data) {
  if (Data == nullptr || !Data->hasUrls()) return {};
  const QList<QUrl> urls = Data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
  const String path = LayerFileName(urls.first());
  std::error_code error;
  if (path.empty() || std::filesystem::is_directory(path, error)) return {};
  return path;
}

// The file manager offers to copy, move or link the file. Only its name is
// read, so take it as a link, or else as a copy: never as a move, after which
// the file manager might delete the file.
bool TakeDropAction(QDropEvent* Event) {
  if (DroppedFile(Event->mimeData()).empty()) return false;
  if (Event->possibleActions() & Qt::LinkAction) {
    Event->setDropAction(Qt::LinkAction);
  } else if (Event->possibleActions() & Qt::CopyAction) {
    Event->setDropAction(Qt::CopyAction);
  } else {
    return false;
  }
  Event->accept();
  return true;
}

class FormWindow : public QDialog {
 public:
  explicit FormWindow(TForm* Form) : form_(Form) {
    // A main window, not a dialog: sizeable border, system menu, minimise
    // and maximise boxes, close box.
    setWindowFlags(Qt::Window);
    setSizeGripEnabled(false);
    setAcceptDrops(true);
  }

 protected:
  // Esc: as the VCL does, presses the cancel button, or closes without one.
  void reject() override {
    const TBitBtn* cancel = form_->CancelButton();
    const QWidget* button = QtWidget(cancel);
    if (cancel == nullptr || (button != nullptr && button->isVisible() && button->isEnabled()))
      form_->EscapePressed();
  }
  // The close box or the system menu.
  void closeEvent(QCloseEvent* Event) override {
    Event->accept();
    form_->Closed();
  }
  void dragEnterEvent(QDragEnterEvent* Event) override {
    if (!form_->TakesDroppedFiles() || !TakeDropAction(Event)) Event->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* Event) override {
    if (!form_->TakesDroppedFiles() || !TakeDropAction(Event)) Event->ignore();
  }
  void dropEvent(QDropEvent* Event) override {
    if (!form_->TakesDroppedFiles() || !TakeDropAction(Event)) {
      Event->ignore();
      return;
    }
    form_->FileDropped(DroppedFile(Event->mimeData()));
  }

 private:
  TForm* form_;
};

}  // namespace

QDialog* QtWidget(const TForm* Form) {
  return static_cast<QDialog*>(QtWidget(static_cast<const TControl*>(Form)));
}

TForm::TForm(TComponent* Owner) : TWinControl(Owner) {
  auto peer = std::make_unique<Peer>();
  peer->widget = new FormWindow(this);
  SetPeer(std::move(peer));
}

TForm::~TForm() = default;

String TForm::Caption() const { return LayerString(QtWidget(this)->windowTitle()); }

void TForm::SetCaption(const String& Caption) { QtWidget(this)->setWindowTitle(QtString(Caption)); }

void TForm::SetBounds(int Left, int Top, int Width, int Height) {
  QDialog* window = QtWidget(this);
  const TSize client = DesignedClientSize(Width, Height);
  window->resize(client.Width, client.Height);
  window->move(Left, Top);  // a top-level window's position is that of its frame
}

void TForm::SetFont(const TFont& Font) { QtWidget(this)->setFont(QtFont(Font)); }

void TForm::Loaded() {
  const std::vector<TControl*> order = TabOrdered();
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(QtWidget(order[i - 1]), QtWidget(order[i]));
  if (QWidget* active = QtWidget(active_control_); active != nullptr)
    active->setFocus(Qt::OtherFocusReason);
}

void TForm::Show() {
  QDialog* window = QtWidget(this);
  // QDialog would give the focus to the default button; the VCL gives it to
  // the active control.
  if (QWidget* active = QtWidget(active_control_); active != nullptr)
    active->setFocus(Qt::ActiveWindowFocusReason);
  window->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) window->raise();
  window->activateWindow();  // also where no window manager does it (Xvfb)
}
