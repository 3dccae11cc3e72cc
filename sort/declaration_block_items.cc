// The items of a declaration block: the lines that move together when it
// sorts, and the check that each holds only field declarations.
#include "declaration_block.h"

namespace quorvel {
namespace {

// Follows the code of one item, token by token: names separated by commas,
// a colon, a type, `;`, as often as they come.
class FieldList {
 public:
  void Take(const PascalToken& token) {
    any_ = true;
    semicolon_ = token.top && token.Is(';');
    if (!token.top) {
      // Inside brackets or a record: part of a type.
      if (expect_ != Expect::kType && expect_ != Expect::kMoreType) expect_ = Expect::kWrong;
      if (expect_ == Expect::kType) expect_ = Expect::kMoreType;
      return;
    }
    switch (expect_) {
      case Expect::kName:
      case Expect::kNextName:
        if (token.Is('&') && !escape_) {
          escape_ = true;
          escaped_at_ = token.at + 1;
          return;
        }
        if (token.kind != PascalToken::Kind::kWord || (escape_ && token.at != escaped_at_)) {
          expect_ = Expect::kWrong;
        } else {
          expect_ = Expect::kCommaOrColon;
        }
        escape_ = false;
        return;
      case Expect::kCommaOrColon:
        expect_ = token.Is(',')   ? Expect::kNextName
                  : token.Is(':') ? Expect::kType
                                  : Expect::kWrong;
        return;
      case Expect::kType:
        // Not `;` (no type), `:` (a second colon) or `=` (an assignment).
        expect_ =
            token.Is(';') || token.Is(':') || token.Is('=') ? Expect::kWrong : Expect::kMoreType;
        return;
      case Expect::kMoreType:
        if (token.Is(';')) expect_ = Expect::kName;
        if (token.Is(':')) expect_ = Expect::kWrong;
        return;
      case Expect::kWrong:
        return;
    }
  }
  // True when the item's code has ended: it is empty or ends with `;`.
  bool Ended() const { return !any_ || semicolon_; }
  // True when the item's code, ended, is a list of field declarations.
  bool Fields() const { return expect_ == Expect::kName && !escape_; }

 private:
  enum class Expect { kName, kNextName, kCommaOrColon, kType, kMoreType, kWrong };
  Expect expect_ = Expect::kName;
  bool any_ = false;
  bool semicolon_ = false;
  bool escape_ = false;    // a `&` stands before the name to come
  size_t escaped_at_ = 0;  // where that name must start
};

}  // namespace

std::vector<size_t> ReadItems(LineSpan lines, size_t first, size_t last, PascalState state) {
  std::vector<size_t> starts;  // filled once an item spans lines
  size_t count = 0;            // items so far
  size_t item = first;         // where the open item starts
  FieldList fields;
  bool directive = false;  // in the open item
  PascalToken token;
  for (size_t i = first; i <= last; ++i) {
    PascalLine line(lines[i], state);
    while (line.Next(token)) fields.Take(token);
    directive = directive || line.SawDirective();
    if (!state.AtTop() || !fields.Ended()) continue;
    if (!fields.Fields()) throw UnsortableBlock(Unsortable::kNotFields, item);
    // A directive may hold for the lines after it: moved, it would hold for others.
    if (directive) throw UnsortableBlock(Unsortable::kDirective, item);
    if (i != item && starts.empty()) {
      // Each item before was one line.
      starts.reserve(count + (last - i) + 1);
      for (size_t k = 0; k < count; ++k) starts.push_back(k);
    }
    if (!starts.empty() || i != item) starts.push_back(item - first);
    ++count;
    item = i + 1;
    fields = FieldList();
    directive = false;
  }
  if (item <= last) throw UnsortableBlock(Unsortable::kRunsPastEnd, item);
  return starts;
}

}  // namespace quorvel
