#pragma once

// Stands in for the VCL's System and Classes units, under every other part of
// the window layer: the text type, the base objects, event handlers, and the
// one place where an exception that escapes a handler is caught.

#include <functional>
#include <string>
#include <vector>

// Text as the layer passes it: UTF-8. A file name holds the bytes that the
// file system gives it, which on Linux need not be UTF-8.
using String = std::string;

// The base of every object; the sender that an event handler receives.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An object that belongs to its Owner, which destroys it with itself.
class TComponent : public TObject {
 public:
  // Owner may be null (the application keeps its forms itself).
  explicit TComponent(TComponent* Owner);
  // Destroys the owned components, newest first, and leaves the owner's list.
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  // The owned components, in the order of creation.
  const std::vector<TComponent*>& Components() const { return components_; }

 protected:
  // Destroys the owned components now; for a class whose own window must
  // outlive theirs.
  void DestroyComponents() noexcept;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// A click handler: TNotifyEvent.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The method Handler of Object as an event handler, as a .dfm names it:
// OnClick = btnOKClick.
template <class TClass>
TNotifyEvent Method(TClass* Object, void (TClass::*Handler)(TObject*)) {
  return [Object, Handler](TObject* Sender) { (Object->*Handler)(Sender); };
}

// Runs Handler for an event of the window system. An exception that escapes
// it goes to the handler that SetEventErrorHandler installed, so that none
// crosses the window system's loop.
void DispatchEvent(const std::function<void()>& Handler) noexcept;

// Installs the handler of exceptions that escape events (the application's
// error display). It is called inside the catch block and may rethrow to
// look at the exception; what escapes it is dropped.
void SetEventErrorHandler(std::function<void()> Handler);
