#include "ui/forms.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <utility>
#include <vector>

#include "ui/application.h"
#include "ui/controls.h"

TForm::TForm(QWidget* Owner) : QDialog(Owner) {
  // A main window, not a dialog: sizeable border, system menu, minimise and
  // maximise boxes, close box.
  setWindowFlags(Qt::Window);
  setSizeGripEnabled(false);
}

void TForm::SetBounds(int Left, int Top, int Width, int Height) {
  resize(Width - 2 * kBorderWidth, Height - 2 * kBorderWidth - kCaptionHeight);
  move(Left, Top);  // a top-level window's position is that of its frame
}

void TForm::Loaded() {
  std::vector<std::pair<int, QWidget*>> order;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant tab_order = child->property(kTabOrderProperty);
    if (tab_order.isValid()) order.emplace_back(tab_order.toInt(), child);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1].second, order[i].second);
  if (active_control_ != nullptr) active_control_->setFocus(Qt::OtherFocusReason);
}

void TForm::Show() {
  // QDialog would give the focus to the default button; the VCL gives it to
  // the active control.
  if (active_control_ != nullptr) active_control_->setFocus(Qt::ActiveWindowFocusReason);
  show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  activateWindow();  // also where no window manager does it (Xvfb)
}

void TForm::AcceptDroppedFile(std::function<void(const QString&)> Handler) {
  on_drop_file_ = std::move(Handler);
  setAcceptDrops(static_cast<bool>(on_drop_file_));
}

QString TForm::DroppedFile(const QMimeData* Data) {
  if (Data == nullptr || !Data->hasUrls()) return {};
  const QList<QUrl> urls = Data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
  const QString path = urls.first().toLocalFile();
  if (path.isEmpty() || QFileInfo(path).isDir()) return {};
  return path;
}

void TForm::reject() {
  if (cancel_button_ != nullptr && cancel_button_->isVisible() && cancel_button_->isEnabled()) {
    cancel_button_->Click();
  } else if (cancel_button_ == nullptr) {
    close();
  }
}

void TForm::closeEvent(QCloseEvent* Event) {
  Event->accept();
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

namespace {

// The file manager offers to copy, move or link the file. Only its name is
// read, so take it as a link, or else as a copy: never as a move, after which
// the file manager might delete the file.
bool TakeDropAction(QDropEvent* Event) {
  if (TForm::DroppedFile(Event->mimeData()).isEmpty()) return false;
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

}  // namespace

void TForm::dragEnterEvent(QDragEnterEvent* Event) {
  if (!on_drop_file_ || !TakeDropAction(Event)) Event->ignore();
}

void TForm::dragMoveEvent(QDragMoveEvent* Event) {
  if (!on_drop_file_ || !TakeDropAction(Event)) Event->ignore();
}

void TForm::dropEvent(QDropEvent* Event) {
  if (!on_drop_file_ || !TakeDropAction(Event)) {
    Event->ignore();
    return;
  }
  const QString path = DroppedFile(Event->mimeData());
  Application->Dispatch([&] { on_drop_file_(path); });
}
