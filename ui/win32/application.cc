// The application object on Win32: the message loop, with the dialog manager
// taking the form's keys.

#include "ui/vcl/application.h"

#include <windows.h>

#include <commctrl.h>

#include "ui/win32/peers.h"

TApplication::TApplication(int&, char**) : TApplication() {}

TApplication::TApplication() : peer_(std::make_unique<Peer>()) {
  peer_->instance = Instance();
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  BecomeTheApplication();
}

// The body runs before the members are destroyed, so peer_ still exists while the forms go.
TApplication::~TApplication() { ReleaseForms(); }

int TApplication::RunMessageLoop() {
  MSG message;
  // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    HWND form = WindowOf(main_form_);
    // IsDialogMessageW has already dispatched what it handles; going on would deliver it twice.
    if (form != nullptr && IsDialogMessageW(form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

void TApplication::Terminate() {
  terminated_ = true;
  // Only requests the quit: RunMessageLoop returns 0 once it retrieves WM_QUIT.
  PostQuitMessage(0);
}
