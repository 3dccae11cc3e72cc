#pragma once

#include <string>

namespace quorvel::testing {

// A typical form unit with CR LF line ends: four components out of order,
// an event handler, and private and public sections.
inline const std::string kTypicalUnit =
    "unit Unit1;\r\n"
    "\r\n"
    "interface\r\n"
    "\r\n"
    "type\r\n"
    "  TForm1 = class(TForm)\r\n"
    "    Edit1: TEdit;\r\n"
    "    Button1: TButton;\r\n"
    "    Label1: TLabel;\r\n"
    "    bevel1: TBevel;\r\n"
    "    procedure Button1Click(Sender: TObject);\r\n"
    "  private\r\n"
    "    { Private declarations }\r\n"
    "  public\r\n"
    "    { Public declarations }\r\n"
    "  end;\r\n"
    "\r\n"
    "implementation\r\n"
    "\r\n"
    "end.\r\n";

// kTypicalUnit with its block sorted.
inline const std::string kTypicalUnitSorted =
    "unit Unit1;\r\n"
    "\r\n"
    "interface\r\n"
    "\r\n"
    "type\r\n"
    "  TForm1 = class(TForm)\r\n"
    "    bevel1: TBevel;\r\n"
    "    Button1: TButton;\r\n"
    "    Edit1: TEdit;\r\n"
    "    Label1: TLabel;\r\n"
    "    procedure Button1Click(Sender: TObject);\r\n"
    "  private\r\n"
    "    { Private declarations }\r\n"
    "  public\r\n"
    "    { Public declarations }\r\n"
    "  end;\r\n"
    "\r\n"
    "implementation\r\n"
    "\r\n"
    "end.\r\n";

// Replaces every CR LF of text with `line_end`.
inline std::string WithLineEnds(const std::string& text, const std::string& line_end) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += line_end;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace quorvel::testing
