#include "ui/vcl/classes.h"

#include <algorithm>
#include <utility>

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() noexcept {
  while (!components_.empty()) delete components_.back();  // each leaves the list
}

namespace {

std::function<void()>& EventErrorHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void DispatchEvent(const std::function<void()>& Handler) noexcept {
  try {
    Handler();
  } catch (...) {
    try {
      if (EventErrorHandler()) EventErrorHandler()();
    } catch (...) {
      // The error display failed too (no memory, say); nothing may cross
      // the window system's loop.
    }
  }
}

void SetEventErrorHandler(std::function<void()> Handler) {
  EventErrorHandler() = std::move(Handler);
}
