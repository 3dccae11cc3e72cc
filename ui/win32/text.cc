// Text, DPI and the module, for the Win32 backend.

#include "ui/win32/peers.h"

std::wstring Wide(const String& Text) {
  if (Text.empty()) return {};
  const int size = static_cast<int>(Text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, wide.data(), length);
  return wide;
}

String Utf8(const std::wstring& Text) {
  if (Text.empty()) return {};
  const int size = static_cast<int>(Text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, Text.data(), size, nullptr, 0, nullptr, nullptr);
  String utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::wstring WindowText(HWND Window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(Window, text.data(), static_cast<int>(text.size()))));
  return text;
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

UINT DpiOf(HWND Window) {
  const UINT dpi = Window != nullptr ? GetDpiForWindow(Window) : GetDpiForSystem();
  return dpi != 0 ? dpi : 96;
}
