#pragma once

// Stands in for the VCL's Graphics unit: colours and fonts.

#include <cstdint>

#include "ui/vcl/classes.h"

// A colour as the VCL gives it: 0x00BBGGRR, or a system colour.
using TColor = std::uint32_t;
inline constexpr TColor clWindowText = 0x80000008;  // the system's window-text colour
inline constexpr TColor clNavy = 0x00800000;
inline constexpr TColor clGray = 0x00808080;

// The red, green and blue parts of a colour that is not a system colour.
constexpr int RedOf(TColor Color) { return static_cast<int>(Color & 0xFF); }
constexpr int GreenOf(TColor Color) { return static_cast<int>((Color >> 8) & 0xFF); }
constexpr int BlueOf(TColor Color) { return static_cast<int>((Color >> 16) & 0xFF); }

// A font as the VCL names it: a face, a character height in pixels (at 96
// pixels per inch) and a colour. Every property is set: nothing comes from
// the parent's font.
struct TFont {
  String Name;
  int Height = 13;
  TColor Color = clWindowText;
};
