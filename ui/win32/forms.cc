// The form on Win32: a modeless dialog box, so that the dialog manager gives
// the keys (Enter, Esc, Tab) and draws the default button. It scales with the
// DPI of its screen.

#include "ui/vcl/forms.h"

#include <windows.h>

#include <shellapi.h>

#include <utility>
#include <vector>

#include "ui/win32/peers.h"
#include "ui/win32/resources.h"

namespace {

// An empty dialog box with the frame of a main window: sizeable border,
// system menu, minimise and maximise boxes. Its controls are made one by one.
struct alignas(4) FormTemplate {
  DLGTEMPLATE head;
  WORD menu = 0;
  WORD window_class = 0;
  WORD title = 0;
};

TForm* FormOf(HWND Window) {
  return reinterpret_cast<TForm*>(GetWindowLongPtrW(Window, DWLP_USER));
}

TControl* ControlOf(HWND Window) {
  return reinterpret_cast<TControl*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
}

// The colours of labels: their own font colour on the form's face. A
// read-only box keeps the colours of a box (clWindow), as in the VCL.
INT_PTR StaticColours(HDC Context, HWND Label) {
  if (dynamic_cast<TEdit*>(ControlOf(Label)) != nullptr) {
    SetTextColor(Context, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(Context, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
  }
  auto* label = dynamic_cast<TLabel*>(ControlOf(Label));
  if (label == nullptr) return FALSE;
  const TControl::Peer* peer = label->GetPeer();
  SetTextColor(Context, ColorOf(peer->has_font ? peer->font.Color : clWindowText));
  SetBkMode(Context, TRANSPARENT);
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

// One dropped file: its path. Folders and several files are refused.
void TakeDrop(TForm* Form, HDROP Drop) {
  if (DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    const UINT length = DragQueryFileW(Drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(Drop, 0, path.data(), length + 1);
    path.resize(length);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      Form->FileDropped(Utf8(path));
  }
  DragFinish(Drop);
}

// The outer rectangle of Form at Dpi with its top left corner at Left, Top:
// the frame that the window's own styles give at Dpi around its designed
// client area, scaled.
RECT OuterAt(TForm* Form, UINT Dpi, int Left, int Top) {
  HWND window = WindowOf(Form);
  const RECT& client = Form->GetPeer()->bounds;
  RECT outer{0, 0, Scale(client.right - client.left, Dpi), Scale(client.bottom - client.top, Dpi)};
  AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), Dpi);
  return {Left, Top, Left + outer.right - outer.left, Top + outer.bottom - outer.top};
}

// Lays the form out at Dpi in the outer rectangle Outer.
void ScaleForm(TForm* Form, UINT Dpi, const RECT& Outer) {
  HWND window = WindowOf(Form);
  SetWindowPos(window, nullptr, Outer.left, Outer.top, Outer.right - Outer.left,
               Outer.bottom - Outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const TFont font = Form->GetPeer()->has_font ? Form->GetPeer()->font : TFont{"System", 13};
  for (TComponent* component : Form->Components()) {
    if (auto* control = dynamic_cast<TControl*>(component)) LayOut(control, Dpi, font);
  }
  InvalidateRect(window, nullptr, TRUE);
}

INT_PTR CALLBACK FormProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) noexcept {
  try {
    if (Message == WM_INITDIALOG) {
      SetWindowLongPtrW(Window, DWLP_USER, LParam);
      return FALSE;  // the form sets the focus when it is shown
    }
    TForm* form = FormOf(Window);
    if (form == nullptr) return FALSE;
    switch (Message) {
      case WM_COMMAND:
        if (LOWORD(WParam) == IDCANCEL) {  // Esc, through the dialog manager
          form->EscapePressed();
          return TRUE;
        }
        if (HIWORD(WParam) == BN_CLICKED && LParam != 0) {
          if (auto* button = dynamic_cast<TBitBtn*>(ControlOf(reinterpret_cast<HWND>(LParam))))
            button->Click();
          return TRUE;
        }
        return FALSE;
      case WM_CLOSE:  // the close box or the system menu
        form->Closed();
        return TRUE;
      case WM_CTLCOLORSTATIC:
        return StaticColours(reinterpret_cast<HDC>(WParam), reinterpret_cast<HWND>(LParam));
      case WM_DROPFILES:
        TakeDrop(form, reinterpret_cast<HDROP>(WParam));
        return TRUE;
      case WM_DPICHANGED: {
        // Where the system suggests, with the frame of the new DPI around the
        // client area scaled to it.
        const auto* suggested = reinterpret_cast<const RECT*>(LParam);
        const UINT dpi = HIWORD(WParam);
        ScaleForm(form, dpi, OuterAt(form, dpi, suggested->left, suggested->top));
        return TRUE;
      }
      default:
        return FALSE;
    }
  } catch (...) {
    // Nothing may cross the window procedure; the handlers' own exceptions
    // reach the error display through DispatchEvent.
    return FALSE;
  }
}

}  // namespace

TForm::TForm(TComponent* Owner) : TWinControl(Owner) {
  FormTemplate form{};
  form.head.style = WS_OVERLAPPEDWINDOW | DS_3DLOOK;
  form.head.dwExtendedStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
  auto peer = std::make_unique<Peer>();
  peer->window = CreateDialogIndirectParamW(Instance(), &form.head, nullptr, FormProc,
                                            reinterpret_cast<LPARAM>(this));
  // The application's icon, in the caption and the task bar.
  for (const auto& [kind, metric] : {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
    const int size = GetSystemMetricsForDpi(metric, DpiOf(peer->window));
    auto* icon = static_cast<HICON>(
        LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_QUORVEL), IMAGE_ICON, size, size, LR_SHARED));
    SendMessageW(peer->window, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
  }
  SetPeer(std::move(peer));
}

TForm::~TForm() = default;

String TForm::Caption() const { return Utf8(WindowText(WindowOf(this))); }

void TForm::SetCaption(const String& Caption) {
  SetWindowTextW(WindowOf(this), Wide(Caption).c_str());
}

void TForm::SetBounds(int Left, int Top, int Width, int Height) {
  const TSize client = DesignedClientSize(Width, Height);
  GetPeer()->bounds = {Left, Top, Left + client.Width, Top + client.Height};
}

void TForm::SetFont(const TFont& Font) {
  GetPeer()->has_font = true;
  GetPeer()->font = Font;
}

void TForm::Loaded() {
  const std::vector<TControl*> order = TabOrdered();
  // The dialog manager tabs through the controls that have WS_TABSTOP, in
  // their Z order.
  HWND after = HWND_TOP;
  for (TControl* control : order) {
    HWND window = WindowOf(control);
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_TABSTOP);
    SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = window;
  }
  // Where designed, at the DPI of the screen it is on: moved there first, as
  // that decides the screen.
  HWND window = WindowOf(this);
  const RECT& at = GetPeer()->bounds;
  SetWindowPos(window, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const UINT dpi = DpiOf(window);
  ScaleForm(this, dpi, OuterAt(this, dpi, at.left, at.top));
}

void TForm::Show() {
  HWND window = WindowOf(this);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  if (HWND active = WindowOf(active_control_); active != nullptr)
    SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(active), TRUE);
}
