// The dialogs on Win32: the common open-file dialog, the message dialog built
// as the VCL builds it, and the system's message box.

#include "ui/vcl/dialogs.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "ui/texts.h"
#include "ui/win32/peers.h"

namespace {

// Room for any path the file system takes (32,767 characters), with room to
// spare for the dialog's own use of the buffer.
constexpr DWORD kFileNameRoom = 65536;

// "Caption|patterns|..." as the dialog takes it: parts ended by NUL, the whole
// ended by a second NUL.
std::wstring DialogFilter(const String& Filter) {
  std::wstring filter = Wide(Filter);
  if (filter.empty()) return filter;
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

HWND ActiveOwner() {
  HWND active = GetActiveWindow();
  return active != nullptr ? active
                           : (Application != nullptr && Application->MainForm() != nullptr
                                  ? WindowOf(Application->MainForm())
                                  : nullptr);
}

// The message dialog: an icon, the text and one "&OK" button, centred on the
// screen, laid out in pixels at the screen's DPI.
struct MessageBoxSpec {
  std::wstring caption;
  std::wstring text;
  LPCWSTR icon;
};

struct alignas(4) BoxTemplate {
  DLGTEMPLATE head;
  WORD menu = 0;
  WORD window_class = 0;
  WORD title = 0;
};

INT_PTR CALLBACK MessageProc(HWND Box, UINT Message, WPARAM WParam, LPARAM LParam) noexcept {
  try {
    switch (Message) {
      case WM_INITDIALOG: {
        const auto* spec = reinterpret_cast<const MessageBoxSpec*>(LParam);
        SetWindowTextW(Box, spec->caption.c_str());
        const UINT dpi = DpiOf(Box);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi);
        HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
        SetWindowLongPtrW(Box, DWLP_USER, reinterpret_cast<LONG_PTR>(font));

        const int margin = Scale(16, dpi);
        const int icon_size = GetSystemMetricsForDpi(SM_CXICON, dpi);
        // The text's size, at most half the screen wide.
        RECT text{0, 0, GetSystemMetricsForDpi(SM_CXSCREEN, dpi) / 2, 0};
        HDC context = GetDC(Box);
        HGDIOBJ old = SelectObject(context, font);
        DrawTextW(context, spec->text.c_str(), -1, &text,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(context, old);
        ReleaseDC(Box, context);
        const int button_width = Scale(75, dpi);
        const int button_height = Scale(25, dpi);
        const int text_left = margin + icon_size + margin;
        const int body = std::max<int>(icon_size, text.bottom);
        const int width = std::max<int>(text_left + text.right + margin, button_width + 2 * margin);
        const int height = margin + body + margin + button_height + margin;

        HWND icon =
            CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin,
                            icon_size, icon_size, Box, nullptr, Instance(), nullptr);
        SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, spec->icon)),
                     0);
        HWND label = CreateWindowExW(
            0, L"STATIC", spec->text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
            text_left, margin + (body - text.bottom) / 2, text.right, text.bottom, Box,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xFFFF)), Instance(), nullptr);
        HWND ok = CreateWindowExW(
            0, L"BUTTON", Wide(texts::kBoxOK).c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, (width - button_width) / 2,
            height - margin - button_height, button_width, button_height, Box,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), Instance(), nullptr);
        for (HWND child : {label, ok})
          SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

        // Centred on the screen, frame included.
        RECT outer{0, 0, width, height};
        AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongPtrW(Box, GWL_STYLE)),
                                 FALSE, static_cast<DWORD>(GetWindowLongPtrW(Box, GWL_EXSTYLE)),
                                 dpi);
        const int outer_width = outer.right - outer.left;
        const int outer_height = outer.bottom - outer.top;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(Box, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& screen = monitor.rcMonitor;
        SetWindowPos(Box, nullptr, screen.left + (screen.right - screen.left - outer_width) / 2,
                     screen.top + (screen.bottom - screen.top - outer_height) / 2, outer_width,
                     outer_height, SWP_NOZORDER);
        SetFocus(ok);
        return FALSE;  // the focus is set
      }
      case WM_COMMAND:
        if (LOWORD(WParam) == IDOK || LOWORD(WParam) == IDCANCEL) {
          EndDialog(Box, mrOk);
          return TRUE;
        }
        return FALSE;
      case WM_CLOSE:
        EndDialog(Box, mrOk);
        return TRUE;
      case WM_DESTROY:
        DeleteObject(reinterpret_cast<HFONT>(GetWindowLongPtrW(Box, DWLP_USER)));
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;  // nothing may cross the window procedure
  }
}

}  // namespace

bool TOpenDialog::Execute() {
  std::vector<wchar_t> name(kFileNameRoom, L'\0');
  const std::wstring initial = Wide(file_name_);
  std::copy_n(initial.begin(), std::min<size_t>(initial.size(), name.size() - 1), name.begin());
  const std::wstring filter = DialogFilter(filter_);
  const std::wstring ext = Wide(default_ext_);
  const std::wstring title = Wide(title_);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = ActiveOwner();
  dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(filter_index_);
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = kFileNameRoom;
  dialog.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // Neither the file nor its folder need exist; the read-only check box
  // shows (no OFN_HIDEREADONLY), and its state is not used.
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
  BOOL chosen = GetOpenFileNameW(&dialog);
  if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
    // The kept name is one the dialog refuses to open with: open it empty.
    std::fill(name.begin(), name.end(), L'\0');
    chosen = GetOpenFileNameW(&dialog);
  }
  if (!chosen) return false;
  file_name_ = Utf8(name.data());
  filter_index_ = static_cast<int>(dialog.nFilterIndex);
  return true;
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons, int) {
  MessageBoxSpec spec{Wide(MessageDlgCaption(DlgType)), Wide(Msg), IDI_INFORMATION};
  switch (DlgType) {
    case mtWarning:
      spec.icon = IDI_WARNING;
      break;
    case mtError:
      spec.icon = IDI_ERROR;
      break;
    case mtInformation:
      spec.icon = IDI_INFORMATION;
      break;
    case mtConfirmation:
      spec.icon = IDI_QUESTION;
      break;
  }
  BoxTemplate box{};
  box.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  DialogBoxIndirectParamW(Instance(), &box.head, ActiveOwner(), MessageProc,
                          reinterpret_cast<LPARAM>(&spec));
  return mrOk;
}

void ShowErrorBox(const String& Caption, const String& Text) {
  MessageBoxW(ActiveOwner(), Wide(Text).c_str(), Wide(Caption).c_str(), MB_OK | MB_ICONSTOP);
}
