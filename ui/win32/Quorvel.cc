// Program Quorvel on Windows: the window's program start. quorvel.exe [FILE]
// opens the window with FILE in its box, as if chosen in the dialog.

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "ui/Main.h"
#include "ui/win32/peers.h"

namespace {

// The full path of Name, as the open-file dialog gives it.
std::wstring FullPath(const std::wstring& Name) {
  const DWORD length = GetFullPathNameW(Name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return Name;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(Name.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return Name;
  full.resize(written);
  return full;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring file;
  if (arguments != nullptr && count >= 2) file = FullPath(arguments[1]);
  if (arguments != nullptr) LocalFree(arguments);

  int argc = 0;
  TApplication App(argc, nullptr);
  Application->SetTitle("Quorvel");
  Application->CreateForm(frmMain);
  if (!file.empty()) frmMain->ChooseFile(Utf8(file));
  Application->Run();
  return 0;
}
