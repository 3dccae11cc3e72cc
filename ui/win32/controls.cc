// The controls on Win32: STATIC for labels and the bevel, EDIT, and BUTTON
// with an image list for the glyph.

#include "ui/vcl/controls.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/peers.h"
#include "ui/win32/resources.h"

namespace {

// Identifiers of child windows start here, clear of IDOK and IDCANCEL.
int next_id = 100;

HWND OwnerWindow(TWinControl* Owner) { return WindowOf(Owner); }

std::unique_ptr<TControl::Peer> MakeChild(TControl* Control, TWinControl* Owner,
                                          const wchar_t* ClassName, DWORD Style,
                                          DWORD ExStyle = 0) {
  auto peer = std::make_unique<TControl::Peer>();
  peer->window = CreateWindowExW(
      ExStyle, ClassName, L"", WS_CHILD | WS_VISIBLE | Style, 0, 0, 0, 0, OwnerWindow(Owner),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(next_id++)), Instance(), nullptr);
  if (peer->window != nullptr)
    SetWindowLongPtrW(peer->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Control));
  return peer;
}

int GlyphId(const std::wstring& Name) {
  if (Name == L"find") return IDI_FIND;
  if (Name == L"find-disabled") return IDI_FIND_DISABLED;
  if (Name == L"ok") return IDI_OK;
  if (Name == L"cancel") return IDI_CANCEL;
  return 0;
}

HICON LoadGlyph(int Id, int Size) {
  return static_cast<HICON>(
      LoadImageW(Instance(), MAKEINTRESOURCEW(Id), IMAGE_ICON, Size, Size, LR_DEFAULTCOLOR));
}

// The button's pictures at Dpi: its glyph for every state, and the glyph's
// own disabled image where it has one (NumGlyphs 2).
void SetGlyphs(TControl::Peer* Peer, UINT Dpi) {
  if (Peer->glyphs != nullptr) {
    BUTTON_IMAGELIST none{};
    none.himl = nullptr;
    SendMessageW(Peer->window, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&none));
    ImageList_Destroy(Peer->glyphs);
    Peer->glyphs = nullptr;
  }
  const int id = GlyphId(Peer->glyph);
  if (id == 0) return;
  const int size = Scale(16, Dpi);
  HICON normal = LoadGlyph(id, size);
  if (normal == nullptr) return;
  const int disabled_id = GlyphId(Peer->glyph + L"-disabled");
  HICON disabled = disabled_id != 0 ? LoadGlyph(disabled_id, size) : nullptr;
  Peer->glyphs = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 6, 0);
  // One image a state, as the theme numbers them from 1: normal, hot,
  // pressed, disabled, defaulted, stylus hot.
  constexpr int kStates = 6;
  constexpr int kDisabledState = 4;
  for (int state = 1; state <= kStates; ++state)
    ImageList_AddIcon(Peer->glyphs,
                      state == kDisabledState && disabled != nullptr ? disabled : normal);
  DestroyIcon(normal);
  if (disabled != nullptr) DestroyIcon(disabled);
  // The glyph, a gap and the caption, centred together.
  const int gap = Scale(4, Dpi);
  RECT button{};
  GetClientRect(Peer->window, &button);
  const std::wstring caption = WindowText(Peer->window);
  SIZE text{};
  HDC context = GetDC(Peer->window);
  HGDIOBJ old = SelectObject(context, Peer->scaled_font);
  GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &text);
  SelectObject(context, old);
  ReleaseDC(Peer->window, context);
  // The button's theme keeps a few pixels of padding before the image.
  const int padding = GetSystemMetricsForDpi(SM_CXEDGE, Dpi) + Scale(1, Dpi);
  const int left =
      std::max(0, static_cast<int>((button.right - size - gap - text.cx) / 2) - padding);
  BUTTON_IMAGELIST list{};
  list.himl = Peer->glyphs;
  list.margin = {left, 0, gap, 0};
  list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
  SendMessageW(Peer->window, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}

}  // namespace

HWND WindowOf(const TControl* Control) {
  return Control != nullptr && Control->GetPeer() != nullptr ? Control->GetPeer()->window : nullptr;
}

HFONT MakeFont(const TFont& Font, UINT Dpi) {
  return CreateFontW(-Scale(Font.Height, Dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Wide(Font.Name).c_str());
}

COLORREF ColorOf(TColor Color) {
  if (Color == clWindowText) return GetSysColor(COLOR_WINDOWTEXT);
  return RGB(RedOf(Color), GreenOf(Color), BlueOf(Color));
}

void LayOut(TControl* Control, UINT Dpi, const TFont& Font) {
  TControl::Peer* peer = Control->GetPeer();
  if (peer == nullptr || peer->window == nullptr) return;
  const RECT& at = peer->bounds;
  // SS_ETCHEDHORZ etches the top and the bottom edge: a bevel's line is a
  // control as high as the etching.
  const int height = peer->top_line ? 2 : Scale(at.bottom - at.top, Dpi);
  SetWindowPos(peer->window, nullptr, Scale(at.left, Dpi), Scale(at.top, Dpi),
               Scale(at.right - at.left, Dpi), height, SWP_NOZORDER | SWP_NOACTIVATE);
  HFONT font = MakeFont(peer->has_font ? peer->font : Font, Dpi);
  SendMessageW(peer->window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (peer->scaled_font != nullptr) DeleteObject(peer->scaled_font);
  peer->scaled_font = font;
  if (!peer->glyph.empty()) SetGlyphs(peer, Dpi);
}

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() {
  DestroyComponents();
  if (peer_ != nullptr) {
    if (peer_->tooltip != nullptr) DestroyWindow(peer_->tooltip);
    if (peer_->window != nullptr) DestroyWindow(peer_->window);
    if (peer_->scaled_font != nullptr) DeleteObject(peer_->scaled_font);
    if (peer_->glyphs != nullptr) ImageList_Destroy(peer_->glyphs);
  }
}

void TControl::SetPeer(std::unique_ptr<Peer> Window) { peer_ = std::move(Window); }

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  peer_->bounds = {Left, Top, Left + Width, Top + Height};
}

TLabel::TLabel(TWinControl* Owner) : TControl(Owner) {
  SetPeer(MakeChild(this, Owner, L"STATIC", SS_LEFT));
}

String TLabel::Caption() const { return Utf8(WindowText(WindowOf(this))); }

void TLabel::SetCaption(const String& Caption) {
  SetWindowTextW(WindowOf(this), Wide(Caption).c_str());
}

void TLabel::SetFont(const TFont& Font) {
  GetPeer()->has_font = true;
  GetPeer()->font = Font;
}

TBevel::TBevel(TWinControl* Owner) : TControl(Owner) {
  // bsTopLine, bsLowered: an etched line along the top edge.
  SetPeer(MakeChild(this, Owner, L"STATIC", SS_ETCHEDHORZ));
  GetPeer()->top_line = true;
}

TEdit::TEdit(TWinControl* Owner) : TControl(Owner) {
  SetPeer(MakeChild(this, Owner, L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE));
  Peer* peer = GetPeer();
  // The tooltip that shows the whole text.
  peer->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, OwnerWindow(Owner),
                                  nullptr, Instance(), nullptr);
  if (peer->tooltip != nullptr) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = OwnerWindow(Owner);
    tool.uId = reinterpret_cast<UINT_PTR>(peer->window);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(peer->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

String TEdit::Text() const { return Utf8(WindowText(WindowOf(this))); }

void TEdit::SetText(const String& Text) {
  const std::wstring text = Wide(Text);
  SetWindowTextW(WindowOf(this), text.c_str());
  if (HWND tooltip = GetPeer()->tooltip; tooltip != nullptr) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetParent(WindowOf(this));
    tool.uId = reinterpret_cast<UINT_PTR>(WindowOf(this));
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void TEdit::SetReadOnly(bool ReadOnly) {
  SendMessageW(WindowOf(this), EM_SETREADONLY, ReadOnly ? TRUE : FALSE, 0);
}

TBitBtn::TBitBtn(TWinControl* Owner) : TControl(Owner) {
  // Left-aligned, so that the glyph and the caption can be centred together
  // (SetGlyphs), as on a VCL button.
  SetPeer(MakeChild(this, Owner, L"BUTTON", BS_PUSHBUTTON | BS_LEFT));
}

String TBitBtn::Caption() const { return Utf8(WindowText(WindowOf(this))); }

void TBitBtn::SetCaption(const String& Caption) {
  SetWindowTextW(WindowOf(this), Wide(Caption).c_str());
}

void TBitBtn::SetGlyph(const String& Name) { GetPeer()->glyph = Wide(Name); }

void TBitBtn::SetDefault(bool Default) {
  default_ = Default;
  // The dialog manager draws the default button and sends it Enter.
  HWND form = GetParent(WindowOf(this));
  if (Default) {
    SendMessageW(form, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(WindowOf(this))), 0);
  }
}
