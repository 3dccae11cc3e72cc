// The parts of the form that are the same on every backend.

#include "ui/vcl/forms.h"

#include <algorithm>
#include <utility>

TBitBtn* TForm::CancelButton() const {
  for (TComponent* component : Components()) {
    // With several buttons marked Cancel, the one created first wins.
    if (auto* button = dynamic_cast<TBitBtn*>(component); button != nullptr && button->Cancel())
      return button;
  }
  return nullptr;
}

std::vector<TControl*> TForm::TabOrdered() const {
  std::vector<TControl*> order;
  for (TComponent* component : Components()) {
    if (auto* control = dynamic_cast<TControl*>(component);
        control != nullptr && control->TabOrder() >= 0)
      order.push_back(control);
  }
  // Stable, so equal numbers keep creation order: controls created with 1, 0, -1, 0 come out as
  // the second, the fourth, the first.
  std::stable_sort(order.begin(), order.end(), [](const TControl* a, const TControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  return order;
}

void TForm::EscapePressed() {
  // A cancel button without an OnClick still takes Esc, and OnClose does not run.
  if (TBitBtn* cancel = CancelButton(); cancel != nullptr) {
    cancel->Click();
  } else {
    Closed();
  }
}

void TForm::Closed() {
  DispatchEvent([this] {
    if (OnClose) OnClose(this);
  });
}

bool TForm::FileDropped(const String& FileName) {
  if (!on_drop_file_) return false;
  DispatchEvent([&] { on_drop_file_(FileName); });
  // True even when the handler threw, since DispatchEvent catches the exception.
  return true;
}

void TForm::AcceptDroppedFile(std::function<void(const String&)> Handler) {
  on_drop_file_ = std::move(Handler);
}
