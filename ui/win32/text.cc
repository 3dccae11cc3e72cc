// Text, DPI and the module, for the Win32 backend.

#include "env/utf16.h"
#include "ui/win32/peers.h"

std::wstring Wide(const String& Text) { return quorvel::Utf16(Text); }

String Utf8(const std::wstring& Text) { return quorvel::Utf8(Text); }

std::wstring WindowText(HWND Window) {
  // One more than the length, as GetWindowTextW also writes a terminating null.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
  // Cut to the count copied, which leaves out the null: "Save" takes a buffer of 5 and ends as 4.
  text.resize(
      static_cast<size_t>(GetWindowTextW(Window, text.data(), static_cast<int>(text.size()))));
  return text;
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

UINT DpiOf(HWND Window) {
  const UINT dpi = Window != nullptr ? GetDpiForWindow(Window) : GetDpiForSystem();
  // GetDpiForWindow gives 0 for an invalid window; at 96, Scale leaves sizes as they are instead
  // of making them 0.
  return dpi != 0 ? dpi : 96;
}
