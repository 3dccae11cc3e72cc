/*
 * Builds synthetic Pascal form units out of pseudo-random draws. FormUnit writes the fixed frame
 * of the unit and takes the component lines from ComponentLines, which puts each together from a
 * kind of control, a number and a default or chosen name. All of them draw from the one Rng the
 * caller passes in, so the text depends on its state and on the order of the draws. Adding,
 * dropping or moving a draw changes what comes after it for the same seed.
 */
#include "bench/unit_generator.h"

#include <array>
#include <string_view>

namespace quorvel::bench {
namespace {

struct Kind {
  std::string_view type;    // the class, as declared
  std::string_view prefix;  // what developers put before a chosen name
};

// The name functions rely on the form of these entries: a type is T followed by a capital, and a
// prefix is non-empty lower-case ASCII. A kind is drawn by index, so reordering the table also
// changes the units a seed gives.
constexpr std::array<Kind, 30> kKinds = {{
    {"TButton", "btn"},     {"TLabel", "lbl"},       {"TEdit", "edt"},
    {"TPanel", "pnl"},      {"TBitBtn", "bbt"},      {"TComboBox", "cbo"},
    {"TCheckBox", "chk"},   {"TMemo", "mmo"},        {"TDBGrid", "dbg"},
    {"TDataSource", "ds"},  {"TSpeedButton", "sbt"}, {"TImage", "img"},
    {"TTimer", "tmr"},      {"TListBox", "lst"},     {"TGroupBox", "grp"},
    {"TRadioButton", "rb"}, {"TStringGrid", "sg"},   {"TMainMenu", "mnu"},
    {"TMenuItem", "mi"},    {"TPageControl", "pgc"}, {"TTabSheet", "ts"},
    {"TBevel", "bvl"},      {"TOpenDialog", "dlg"},  {"TStatusBar", "stb"},
    {"TQuery", "qry"},      {"TTable", "tbl"},       {"TDBEdit", "dbe"},
    {"TMaskEdit", "med"},   {"TPopupMenu", "pm"},    {"TDateTimePicker", "dtp"},
}};

constexpr std::array<std::string_view, 48> kWords = {
    "Save",   "Open",    "Close",  "Customer", "Name",    "Address", "City",   "Total",
    "Amount", "Date",    "Order",  "Invoice",  "Print",   "Search",  "Filter", "Main",
    "Detail", "Header",  "Footer", "Left",     "Right",   "Top",     "Bottom", "Status",
    "Info",   "Help",    "Cancel", "OK",       "Apply",   "Next",    "Prev",   "First",
    "Last",   "Item",    "Price",  "Qty",      "Tax",     "Note",    "Phone",  "Email",
    "Zip",    "Country", "Start",  "Stop",     "Refresh", "Export",  "Import", "Options",
};

// Words in UTF-8 that start with an accented letter, as names in a German,
// French, Spanish or Nordic team's forms do.
constexpr std::array<std::string_view, 16> kAccentedWords = {
    "Änderung", "Übersicht", "Öffnen", "Écran",   "élément", "Åtgärd", "ärger", "über",
    "Órden",    "Índice",    "Área",   "Økonomi", "àpropos", "état",   "Ça",    "Ñandú",
};

// A number for the next control of a kind: mostly the designer's running
// count, otherwise any number up to 99,999, as copied and renumbered
// controls get.
std::uint64_t ControlNumber(Rng& rng, std::uint64_t running) {
  // One time in three the number is random; the second draw is made only then.
  return rng.Between(0, 2) == 0 ? rng.Between(1, 99'999) : running;
}

// The designer's default name: the class without its T, and a number.
std::string DefaultName(Rng& rng, const Kind& kind, std::uint64_t number) {
  // TButton with number 12 gives Button12, or button12 one time in four.
  std::string name(kind.type.substr(1));
  if (rng.Between(0, 3) == 0) name[0] = static_cast<char>(name[0] - 'A' + 'a');
  name += std::to_string(number);
  return name;
}

// Changes ASCII letters only, whatever the locale; digits and underscores stay as they are.
void ToUpper(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void ToLower(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// A chosen name: a prefix (lower case, upper case, capitalised, a field's F,
// or none), one to three words, now and then underscores and a number, now
// and then all in one case.
std::string ChosenName(Rng& rng, const Kind& kind, std::uint64_t number) {
  std::string name;
  // Styles 0 to 3 come up one time in eight each; the other half of the draws keep the prefix in
  // lower case.
  switch (rng.Between(0, 7)) {
    case 0:
      name = kind.prefix;
      ToUpper(name);
      break;
    case 1:
      name = kind.prefix;
      name[0] = static_cast<char>(name[0] - 'a' + 'A');
      break;
    case 2:
      name.push_back('F');
      break;
    case 3:
      break;
    default:
      name = kind.prefix;
      break;
  }
  const bool underscores = rng.Between(0, 4) == 0;
  const std::uint64_t words = rng.Between(1, 3);
  for (std::uint64_t w = 0; w < words; ++w) {
    // The check for an empty name keeps a name without a prefix from starting with an underscore.
    // With btn, Save and Open the result is btn_Save_Open.
    if (underscores && !name.empty()) name += '_';
    name += kWords[rng.Between(0, kWords.size() - 1)];
  }
  // Recases prefix and words together, one time in eight to lower and one in eight to upper case.
  switch (rng.Between(0, 7)) {
    case 0:
      ToLower(name);
      break;
    case 1:
      ToUpper(name);
      break;
    default:
      break;
  }
  // Large forms number their repeated controls.
  if (rng.Between(0, 2) != 0) {
    if (underscores && rng.Between(0, 1) == 0) name += '_';
    name += std::to_string(number);
  }
  return name;
}

}  // namespace

// The state moves on by a fixed odd step, and the shifts and multiplications scramble a copy of
// it. Overflow is intended: unsigned arithmetic wraps modulo 2^64, the same on every platform.
std::uint64_t Rng::Next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::uint64_t Rng::Between(std::uint64_t lo, std::uint64_t hi) {
  // For 20 and 200 this is 20 plus a remainder from 0 to 180. lo must not exceed hi, and the range
  // must not span all 64-bit values, or the divisor would wrap to 0.
  return lo + Next() % (hi - lo + 1);
}

std::vector<std::string> ComponentLines(Rng& rng, std::size_t count, unsigned accented_percent) {
  constexpr std::size_t kShortest = 15, kLongest = 60;
  // One running count per kind, raised before use, so the first control of a kind has number 1.
  std::array<std::uint64_t, kKinds.size()> numbers{};
  std::vector<std::string> lines;
  lines.reserve(count);
  while (lines.size() < count) {
    std::size_t k = rng.Between(0, kKinds.size() - 1);
    const Kind& kind = kKinds[k];
    // The count goes up even when the line is then rejected or gets a random number, so the
    // numbers that appear can have gaps.
    std::uint64_t number = ControlNumber(rng, ++numbers[k]);
    std::string name =
        rng.Between(0, 3) == 0 ? DefaultName(rng, kind, number) : ChosenName(rng, kind, number);
    std::string line = "    " + name + ": ";
    line += kind.type;
    line += ';';
    // A line of the wrong length is dropped and drawn anew, so the loop still ends with exactly
    // count lines. "    OK: TMemo;" has 14 bytes and is dropped.
    if (line.size() < kShortest || line.size() > kLongest) continue;
    // Drawn even at 0 percent, where it never holds; at 100 it always does. The word goes in after
    // the four spaces of indent and after the length check, so an accented line can be longer than
    // kLongest.
    if (rng.Between(0, 99) < accented_percent) {
      line.insert(4, kAccentedWords[rng.Between(0, kAccentedWords.size() - 1)]);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string FormUnit(Rng& rng, std::size_t components, unsigned accented_percent) {
  std::string unit;
  auto add = [&unit](std::string_view line) {
    unit += line;
    unit += "\r\n";
  };
  // The same number goes into the unit's name, the form class and the form variable, so that they
  // agree.
  const std::uint64_t id = rng.Between(1, 9999);
  const std::string form = "TfrmEdit" + std::to_string(id);
  add("unit Edit" + std::to_string(id) + ";");
  add("");
  add("interface");
  add("");
  add("uses");
  add("  Windows, Messages, SysUtils, Variants, Classes, Graphics, Controls, Forms,");
  add("  Dialogs, StdCtrls, ExtCtrls, Buttons, Grids, DBGrids, DB, DBTables, Menus;");
  add("");
  add("type");
  add("  " + form + " = class(TForm)");
  for (const std::string& line : ComponentLines(rng, components, accented_percent)) add(line);
  const std::uint64_t handlers = rng.Between(1, 6);
  std::vector<std::string> names;
  for (std::uint64_t h = 0; h < handlers; ++h) {
    // The number at the end keeps the handlers apart when a word is drawn twice, as in SaveClick1
    // and SaveClick2.
    names.push_back(std::string(kWords[rng.Between(0, kWords.size() - 1)]) + "Click" +
                    std::to_string(h + 1));
    add("    procedure " + names.back() + "(Sender: TObject);");
  }
  add("  private");
  add("    { Private declarations }");
  add("  public");
  add("    { Public declarations }");
  add("  end;");
  add("");
  add("var");
  add("  frmEdit" + std::to_string(id) + ": " + form + ";");
  add("");
  add("implementation");
  add("");
  add("{$R *.DFM}");
  // Goes through the names kept from the class declaration, so that each declared handler gets one
  // body, in the same order.
  for (const std::string& name : names) {
    add("");
    add("procedure " + form + "." + name + "(Sender: TObject);");
    add("begin");
    add("  ShowMessage('" + name + "');");
    add("end;");
  }
  add("");
  add("end.");
  return unit;
}

}  // namespace quorvel::bench
