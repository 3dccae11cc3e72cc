// Drives quorvel.exe as a user would, with real input (SendInput: keys and
// mouse clicks that go through the system's input queue), and checks what
// the windows show by reading them back. Runs under Wine in an X server of
// its own, or on Windows.
//
//   quorvel_window_driver QUORVEL.EXE FOLDER
//
// FOLDER is an empty scratch folder. Prints one line a check; exits 1 when
// a check fails.

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/units.h"

namespace {

int failures = 0;

// What WaitFor's search gives once a window has gone.
HWND const kGone = reinterpret_cast<HWND>(1);

void Check(bool Ok, const std::string& What) {
  std::printf("%s: %s\n", Ok ? "ok" : "FAIL", What.c_str());
  std::fflush(stdout);
  if (!Ok) ++failures;
}

std::string Utf8(const std::wstring& Text) {
  if (Text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The text of a window of another process: asked for, since GetWindowText
// does not ask a control of another process for it.
std::wstring TextOf(HWND Window) {
  const auto length = static_cast<size_t>(SendMessageW(Window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  text.resize(static_cast<size_t>(SendMessageW(Window, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                               reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::wstring ClassOf(HWND Window) {
  wchar_t name[256] = L"";
  GetClassNameW(Window, name, 256);
  return name;
}

// Waits up to Timeout milliseconds for Found to give a window.
HWND WaitFor(const std::function<HWND()>& Found, DWORD Timeout = 10000) {
  const ULONGLONG end = GetTickCount64() + Timeout;
  while (GetTickCount64() < end) {
    if (HWND window = Found(); window != nullptr) return window;
    Sleep(50);
  }
  return nullptr;
}

// The visible top-level window of Process captioned Caption.
HWND TopWindow(DWORD Process, const std::wstring& Caption) {
  struct Search {
    DWORD process;
    const std::wstring* caption;
    HWND found;
  } search{Process, &Caption, nullptr};
  EnumWindows(
      [](HWND Window, LPARAM Param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(Param);
        DWORD owner = 0;
        GetWindowThreadProcessId(Window, &owner);
        if (owner == s->process && IsWindowVisible(Window) && TextOf(Window) == *s->caption) {
          s->found = Window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The children of Window of class ClassName, in Z order.
std::vector<HWND> Children(HWND Window, const std::wstring& ClassName) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(Window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (_wcsicmp(ClassOf(child).c_str(), ClassName.c_str()) == 0) found.push_back(child);
  }
  return found;
}

HWND ChildCaptioned(HWND Window, const std::wstring& ClassName, const std::wstring& Caption) {
  for (HWND child : Children(Window, ClassName))
    if (TextOf(child) == Caption) return child;
  return nullptr;
}

void Send(std::vector<INPUT> Inputs) {
  SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
  Sleep(150);
}

void Key(WORD VirtualKey, WORD Modifier = 0) {
  std::vector<INPUT> inputs;
  auto key = [&](WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (Modifier != 0) key(Modifier, false);
  key(VirtualKey, false);
  key(VirtualKey, true);
  if (Modifier != 0) key(Modifier, true);
  Send(inputs);
}

void Type(const std::wstring& Text) {
  std::vector<INPUT> inputs;
  for (wchar_t c : Text) {
    for (bool up : {false, true}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = c;
      input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
  }
  Send(inputs);
}

// A left click in the middle of Window, or at the screen point At.
void ClickAt(POINT At) {
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  std::vector<INPUT> inputs;
  for (DWORD flags :
       {DWORD{MOUSEEVENTF_MOVE}, DWORD{MOUSEEVENTF_LEFTDOWN}, DWORD{MOUSEEVENTF_LEFTUP}}) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(At.x, 65535, width - 1);
    input.mi.dy = MulDiv(At.y, 65535, height - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    inputs.push_back(input);
  }
  Send(inputs);
}

void Click(HWND Window) {
  RECT at;
  GetWindowRect(Window, &at);
  ClickAt({(at.left + at.right) / 2, (at.top + at.bottom) / 2});
}

std::string ReadFile(const std::wstring& Path) {
  std::ifstream in(Path.c_str(), std::ios::binary);
  if (!in) return "<missing>";
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::wstring& Path, const std::string& Bytes) {
  std::ofstream out(Path.c_str(), std::ios::binary);
  out << Bytes;
}

std::wstring FullPath(const std::wstring& Folder, const std::wstring& Name) {
  return Folder + L"\\" + Name;
}

// One run of the program, with its main window.
class Program {
 public:
  // Starts Exe in Folder, with Argument on its command line when not empty.
  Program(const std::wstring& Exe, const std::wstring& Folder, const std::wstring& Argument = L"") {
    std::wstring command = L"\"" + Exe + L"\"";
    if (!Argument.empty()) command += L" \"" + Argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    started_ = CreateProcessW(Exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              Folder.c_str(), &startup, &process_) != 0;
    if (started_) form_ = WaitFor([this] { return TopWindow(process_.dwProcessId, L"Utilities"); });
    if (form_ != nullptr) {
      SetForegroundWindow(form_);
      Sleep(300);
    }
  }
  ~Program() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  HWND Form() const { return form_; }
  HWND Button(const std::wstring& Caption) const {
    return ChildCaptioned(form_, L"Button", Caption);
  }
  HWND Box() const {
    const std::vector<HWND> edits = Children(form_, L"Edit");
    return edits.empty() ? nullptr : edits.front();
  }
  HWND Top(const std::wstring& Caption) const {
    return WaitFor([&] { return TopWindow(process_.dwProcessId, Caption); }, 5000);
  }
  // The exit code once the program has ended; -1 when it does not end.
  long ExitCode() const {
    if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
  HWND form_ = nullptr;
};

// True when Label shows the system's icon Icon: the pixels on the screen are
// the icon's drawn on the label's background. (Icon handles cannot be
// compared: under Wine each process has its own handle for a system icon.)
bool ShowsIcon(HWND Label, LPCWSTR Icon) {
  RECT at;
  GetWindowRect(Label, &at);
  const int size = GetSystemMetrics(SM_CXICON);
  if (at.right - at.left < size || at.bottom - at.top < size) return false;
  HDC screen = GetDC(nullptr);
  HDC shown = CreateCompatibleDC(screen);
  HDC expected = CreateCompatibleDC(screen);
  HBITMAP shown_bits = CreateCompatibleBitmap(screen, size, size);
  HBITMAP expected_bits = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old_shown = SelectObject(shown, shown_bits);
  HGDIOBJ old_expected = SelectObject(expected, expected_bits);
  BitBlt(shown, 0, 0, size, size, screen, at.left, at.top, SRCCOPY);
  HBRUSH background = CreateSolidBrush(GetPixel(shown, 0, 0));  // a corner the icon leaves clear
  const RECT all{0, 0, size, size};
  FillRect(expected, &all, background);
  DrawIconEx(expected, 0, 0, LoadIconW(nullptr, Icon), size, size, 0, nullptr, DI_NORMAL);
  int differing = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (GetPixel(shown, x, y) != GetPixel(expected, x, y)) ++differing;
  SelectObject(shown, old_shown);
  SelectObject(expected, old_expected);
  DeleteObject(shown_bits);
  DeleteObject(expected_bits);
  DeleteObject(background);
  DeleteDC(shown);
  DeleteDC(expected);
  ReleaseDC(nullptr, screen);
  return differing == 0;
}

// Checks a message box's caption, text and button, and that it is centred
// on the screen; then presses Enter to close it.
void CheckBox(const Program& Run, const std::wstring& Caption, const std::wstring& Text,
              LPCWSTR Icon, const std::wstring& ButtonCaption, const std::string& What) {
  HWND box = Run.Top(Caption);
  Check(box != nullptr, What + ": a box captioned \"" + Utf8(Caption) + "\"");
  if (box == nullptr) return;
  bool text_seen = false;
  for (HWND label : Children(box, L"Static"))
    if (TextOf(label) == Text) text_seen = true;
  Check(text_seen, What + ": the box says \"" + Utf8(Text) + "\"");
  bool icon_seen = false;
  for (HWND label : Children(box, L"Static")) icon_seen = icon_seen || ShowsIcon(label, Icon);
  Check(icon_seen, What + ": the box shows the system's icon for it");
  const std::vector<HWND> buttons = Children(box, L"Button");
  Check(buttons.size() == 1 && TextOf(buttons.front()) == ButtonCaption,
        What + ": one button \"" + Utf8(ButtonCaption) + "\"");
  RECT at;
  GetWindowRect(box, &at);
  const int screen_x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int screen_y = GetSystemMetrics(SM_CYSCREEN) / 2;
  Check(std::abs((at.left + at.right) / 2 - screen_x) <= 2 &&
            std::abs((at.top + at.bottom) / 2 - screen_y) <= 2,
        What + ": the box is centred on the screen");
  SetForegroundWindow(box);
  Key(VK_RETURN);
  Check(WaitFor([&] { return IsWindow(box) ? nullptr : kGone; }, 5000) != nullptr,
        What + ": Enter closes the box");
}

// In the open-file dialog: types Name into its file-name box and presses Enter.
void ChooseInDialog(const Program& Run, const std::wstring& Name, const std::string& What) {
  Click(Run.Button(L"Find .PAS file.."));
  HWND dialog = Run.Top(L"Open");
  Check(dialog != nullptr, What + ": Find opens the dialog \"Open\"");
  if (dialog == nullptr) return;
  Sleep(500);
  // The Explorer dialog's own controls: the read-only check box (chx1) and
  // the file types (cmb1), at "Pascal Files" first.
  constexpr int kReadOnlyBox = 0x410;
  constexpr int kFileTypes = 0x470;
  HWND read_only = GetDlgItem(dialog, kReadOnlyBox);
  Check(read_only != nullptr && IsWindowVisible(read_only) != 0,
        What + ": the dialog shows the read-only check box");
  HWND types = GetDlgItem(dialog, kFileTypes);
  Check(types != nullptr && TextOf(types) == L"Pascal Files",
        What + ": the file types start at \"Pascal Files\"");
  Type(Name);
  Key(VK_RETURN);
  Check(WaitFor([&] { return IsWindow(dialog) ? nullptr : kGone; }, 5000) != nullptr,
        What + ": Enter takes the name and closes the dialog");
  Sleep(200);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvel_window_driver QUORVEL.EXE FOLDER\n");
    return 2;
  }
  // Sees the windows in the screen's own pixels, as the window is made.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const std::wstring exe = argv[1];
  wchar_t folder_buffer[MAX_PATH];
  GetFullPathNameW(argv[2], MAX_PATH, folder_buffer, nullptr);
  const std::wstring folder = folder_buffer;

  {  // The window as it opens, and the warning on an empty box.
    Program run(exe, folder);
    Check(run.Form() != nullptr, "start: the window \"Utilities\" opens");
    if (run.Form() == nullptr) return 1;
    // At the designed position, with the designed client area (247 x 212
    // less 4-pixel borders and a 20-pixel caption) scaled to the screen's
    // DPI, whatever frame the system draws around it; the controls where the
    // design puts them, scaled alike, and each wholly inside that area.
    const UINT dpi = GetDpiForWindow(run.Form());
    const auto scaled = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    RECT outer, client;
    GetWindowRect(run.Form(), &outer);
    GetClientRect(run.Form(), &client);
    const std::string sizes = std::to_string(client.right) + " x " + std::to_string(client.bottom) +
                              " in " + std::to_string(outer.right - outer.left) + " x " +
                              std::to_string(outer.bottom - outer.top) + " at " +
                              std::to_string(dpi) + " DPI";
    Check(outer.left == 240 && outer.top == 150, "start: outer position 240, 150 (" + sizes + ")");
    Check(client.left == 0 && client.top == 0 && client.right == scaled(239) &&
              client.bottom == scaled(184),
          "start: client area 239 x 184 scaled (" + sizes + ")");
    for (HWND child = GetWindow(run.Form(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      RECT at{};
      GetWindowRect(child, &at);
      MapWindowPoints(HWND_DESKTOP, run.Form(), reinterpret_cast<POINT*>(&at), 2);
      Check(at.left >= 0 && at.top >= 0 && at.right <= client.right && at.bottom <= client.bottom,
            "start: " + Utf8(ClassOf(child)) + " \"" + Utf8(TextOf(child)) +
                "\" lies wholly inside the client area");
    }
    struct Placed {
      HWND control;
      RECT design;
      const char* name;
    };
    const Placed controls[] = {
        {run.Button(L"Find .PAS file.."), {36, 44, 36 + 169, 44 + 25}, "btnFind"},
        {run.Box(), {16, 96, 16 + 209, 96 + 24}, "editFile"},
        {run.Button(L"OK"), {16, 136, 16 + 89, 136 + 25}, "btnOK"},
        {run.Button(L"Cancel"), {136, 136, 136 + 89, 136 + 25}, "btnCancel"},
    };
    for (const Placed& placed : controls) {
      RECT at{};
      GetWindowRect(placed.control, &at);
      MapWindowPoints(HWND_DESKTOP, run.Form(), reinterpret_cast<POINT*>(&at), 2);
      Check(at.left == scaled(placed.design.left) && at.top == scaled(placed.design.top) &&
                at.right - at.left == scaled(placed.design.right - placed.design.left) &&
                at.bottom - at.top == scaled(placed.design.bottom - placed.design.top),
            std::string("start: ") + placed.name + " where designed, scaled");
    }
    const auto focused = [&run] {
      GUITHREADINFO focus{};
      focus.cbSize = sizeof(focus);
      GetGUIThreadInfo(GetWindowThreadProcessId(run.Form(), nullptr), &focus);
      return focus.hwndFocus;
    };
    Check(focused() == run.Button(L"Find .PAS file.."),
          "start: the focus is on \"Find .PAS file..\"");
    // Tab through the dialog manager: editFile 0, btnFind 1, btnOK 2, btnCancel 3.
    Key(VK_TAB);
    Check(focused() == run.Button(L"OK"), "Tab: from Find to OK");
    Key(VK_TAB);
    Check(focused() == run.Button(L"Cancel"), "Tab: from OK to Cancel");
    Key(VK_TAB);
    Check(focused() == run.Box(), "Tab: from Cancel to the box");
    // Enter where no button has the focus presses the default button, OK.
    Key(VK_RETURN);
    CheckBox(run, L"Warning", L"You must specify a .PAS file!", IDI_WARNING, L"&OK",
             "Enter on the box");
    SetForegroundWindow(run.Form());
    Key(VK_TAB);
    Check(focused() == run.Button(L"Find .PAS file.."), "Tab: from the box to Find");
    Click(run.Button(L"OK"));
    CheckBox(run, L"Warning", L"You must specify a .PAS file!", IDI_WARNING, L"&OK", "empty box");
    Key(VK_ESCAPE);
    Check(run.ExitCode() == 0, "Esc ends the program with exit code 0");
  }

  {  // A unit chosen through the dialog and sorted; Cancel ends.
    WriteFile(FullPath(folder, L"Unit1.pas"), quorvel::testing::kTypicalUnit);
    Program run(exe, folder);
    ChooseInDialog(run, L"Unit1.pas", "sort");
    Check(TextOf(run.Box()) == FullPath(folder, L"Unit1.pas"),
          "sort: the box shows " + Utf8(FullPath(folder, L"Unit1.pas")) + " (it shows " +
              Utf8(TextOf(run.Box())) + ")");
    Click(run.Button(L"OK"));
    CheckBox(run, L"Confirm", L"The file was sorted!", IDI_QUESTION, L"&OK", "sort");
    Check(ReadFile(FullPath(folder, L"Unit1.pas")) == quorvel::testing::kTypicalUnitSorted,
          "sort: the unit is sorted");
    Check(ReadFile(FullPath(folder, L"Unit1.BAK")) == quorvel::testing::kTypicalUnit,
          "sort: the backup holds the unit as it was");
    Click(run.Button(L"Cancel"));
    Check(run.ExitCode() == 0, "Cancel ends the program with exit code 0");
  }

  {  // The error box for a missing file; the close box ends.
    Program run(exe, folder);
    ChooseInDialog(run, L"missing.pas", "missing file");
    const std::wstring missing = FullPath(folder, L"missing.pas");
    Click(run.Button(L"OK"));
    CheckBox(run, L"Quorvel", L"Cannot open file " + missing + L".", IDI_HAND, L"OK",
             "missing file");
    Check(IsWindowVisible(run.Form()) != 0, "missing file: the window goes on");
    // The close box, clicked where the title bar has it: as the system says,
    // or else at the right end of the caption, where the classic frame has it.
    TITLEBARINFOEX bar{};
    bar.cbSize = sizeof(bar);
    SendMessageW(run.Form(), WM_GETTITLEBARINFOEX, 0, reinterpret_cast<LPARAM>(&bar));
    POINT close{(bar.rgrect[5].left + bar.rgrect[5].right) / 2,
                (bar.rgrect[5].top + bar.rgrect[5].bottom) / 2};
    if (bar.rgrect[5].right <= bar.rgrect[5].left) {
      RECT outer;
      GetWindowRect(run.Form(), &outer);
      close = {outer.right - GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXSIZE) / 2,
               outer.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    }
    SetForegroundWindow(run.Form());
    ClickAt(close);
    Check(run.ExitCode() == 0, "the close box ends the program with exit code 0");
  }
  {  // quorvel.exe FILE: the box holds FILE's full path, as if chosen in the
     // dialog, which then opens with it; Cancel there keeps it.
    Program run(exe, folder, L"Unit1.pas");
    const std::wstring unit = FullPath(folder, L"Unit1.pas");
    Check(run.Form() != nullptr && TextOf(run.Box()) == unit,
          "quorvel.exe Unit1.pas: the box shows " + Utf8(unit));
    Click(run.Button(L"Find .PAS file.."));
    HWND dialog = run.Top(L"Open");
    Check(dialog != nullptr, "quorvel.exe Unit1.pas: Find opens the dialog");
    if (dialog != nullptr) {
      Sleep(500);
      constexpr int kFileNameBox = 0x47C;  // cmb13, the file-name box of the Explorer dialog
      HWND name = GetDlgItem(dialog, kFileNameBox);
      Check(name != nullptr && TextOf(name) == L"Unit1.pas",
            "quorvel.exe Unit1.pas: the dialog opens with Unit1.pas (it shows " +
                Utf8(name != nullptr ? TextOf(name) : L"no box") + ")");
      Key(VK_ESCAPE);
      Check(WaitFor([&] { return IsWindow(dialog) ? nullptr : kGone; }, 5000) != nullptr,
            "quorvel.exe Unit1.pas: Esc cancels the dialog");
    }
    Check(TextOf(run.Box()) == unit, "quorvel.exe Unit1.pas: after Cancel the box keeps it");
    SetForegroundWindow(run.Form());
    Key(VK_ESCAPE);
    Check(run.ExitCode() == 0, "quorvel.exe Unit1.pas: Esc ends it with exit code 0");
  }

  {  // The program's icon is the first in its resources, the one Explorer shows.
    HMODULE image = LoadLibraryExW(exe.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ULONG_PTR first = 0;
    if (image != nullptr) {
      EnumResourceNamesW(
          image, RT_GROUP_ICON,
          [](HMODULE, LPCWSTR, LPWSTR Name, LONG_PTR Param) -> BOOL {
            *reinterpret_cast<ULONG_PTR*>(Param) =
                IS_INTRESOURCE(Name) ? reinterpret_cast<ULONG_PTR>(Name) : ~ULONG_PTR{0};
            return FALSE;  // the first is enough
          },
          reinterpret_cast<LONG_PTR>(&first));
      FreeLibrary(image);
    }
    Check(first == 1, "icons: the application icon (1) comes first in quorvel.exe");
  }
  return failures == 0 ? 0 : 1;
}
