#pragma once

// The Win32 backend's windows behind the layer's objects: each control is a
// child window of a standard class, the form a dialog box run by the dialog
// manager. Sizes are kept at 96 pixels per inch and scaled to the window's
// DPI whenever it changes.

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "ui/vcl/application.h"
#include "ui/vcl/controls.h"
#include "ui/vcl/forms.h"

struct TControl::Peer {
  HWND window = nullptr;
  RECT bounds{};          // as set, at 96 pixels per inch; a form's: its position
                          //   and its client area (DesignedClientSize)
  bool has_font = false;  // else the form's font
  TFont font;
  HFONT scaled_font = nullptr;  // font at the window's DPI; owned
  HWND tooltip = nullptr;       // a box's tooltip, owned by the control
  bool top_line = false;        // a bevel: only an etched line along its top
  std::wstring glyph;           // a button's picture, by name
  HIMAGELIST glyphs = nullptr;  // the button's pictures at the window's DPI; owned
};

struct TApplication::Peer {
  HINSTANCE instance = nullptr;
};

// The window of a control or a form; null when it has none.
HWND WindowOf(const TControl* Control);

// The layer's UTF-8 text as UTF-16, and back. Invalid UTF-8 is replaced.
std::wstring Wide(const String& Text);
String Utf8(const std::wstring& Text);

// The whole text of Window (a caption, or an edit box's contents), however
// long; empty when it has none.
std::wstring WindowText(HWND Window);

// The module that holds the program's resources.
HINSTANCE Instance();

// Value at 96 pixels per inch scaled to Dpi.
inline int Scale(int Value, UINT Dpi) { return MulDiv(Value, static_cast<int>(Dpi), 96); }

// The DPI of Window, or of the primary screen when it has none.
UINT DpiOf(HWND Window);

// Lays Control out at Dpi: its bounds and its font, or Font when it sets
// none of its own. For the form, on show and when the DPI changes.
void LayOut(TControl* Control, UINT Dpi, const TFont& Font);

// A font at Dpi; the caller owns it.
HFONT MakeFont(const TFont& Font, UINT Dpi);
// Font's colour as a colour of GDI.
COLORREF ColorOf(TColor Color);
