// The items of a declaration block: the lines that move together when it
// sorts, and the check that each holds only field declarations.
#include "pascal/declaration_block.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "env/parallel.h"
#include "pascal/large_unit.h"

namespace quorvel {
namespace {

// Follows the code of one item, token by token: names separated by commas,
// a colon, a type, `;`, as often as they come. A type that starts with
// `function` (or `reference to function`) may have one colon of its own,
// before its result.
class FieldList {
 public:
  void Take(const PascalToken& token) {
    any_ = true;
    semicolon_ = token.top && token.Is(';');
    // `(` right after `:` or `of` opens an enumeration, which declares names.
    declares_ = declares_ || (token.Is('(') && type_start_);
    type_start_ = token.Is(':') || token.IsWord("of");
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
        function_ = token.IsWord("function")    ? Function::kOpen
                    : token.IsWord("reference") ? Function::kReference
                                                : Function::kNo;
        return;
      case Expect::kMoreType:
        if (token.Is(';')) expect_ = Expect::kName;
        if (token.Is(':')) {
          // A function type's result; a colon anywhere else is wrong.
          if (function_ == Function::kOpen) {
            function_ = Function::kNo;
          } else {
            expect_ = Expect::kWrong;
          }
          return;
        }
        if (function_ == Function::kReference) {
          function_ = token.IsWord("to") ? Function::kReferenceTo : Function::kNo;
        } else if (function_ == Function::kReferenceTo) {
          function_ = token.IsWord("function") ? Function::kOpen : Function::kNo;
        }
        return;
      case Expect::kWrong:
        return;
    }
  }
  // True when the item's code has ended: it is empty or ends with `;`.
  bool Ended() const { return !any_ || semicolon_; }
  // True when the item has no code so far.
  bool Empty() const { return !any_; }
  // True when the item's code, ended, is a list of field declarations.
  bool Fields() const { return expect_ == Expect::kName && !escape_; }
  // True when the item's code holds an enumeration (see NameUses).
  bool DeclaresNames() const { return declares_; }

 private:
  enum class Expect { kName, kNextName, kCommaOrColon, kType, kMoreType, kWrong };
  // How far a function type has been read: none, `function` before its
  // result's colon, `reference`, `reference to`.
  enum class Function { kNo, kOpen, kReference, kReferenceTo };
  Expect expect_ = Expect::kName;
  Function function_ = Function::kNo;
  bool type_start_ = false;  // the last token was `:` or `of`
  bool declares_ = false;
  bool any_ = false;
  bool semicolon_ = false;
  bool escape_ = false;    // a `&` stands before the name to come
  size_t escaped_at_ = 0;  // where that name must start
};

// What a byte may be in the plainest field line: `Name, Name: Unit.Type<T>;`.
enum PlainByte : uint8_t { kOther, kBlank, kName, kInType };
constexpr std::array<uint8_t, 256> kPlain = [] {
  std::array<uint8_t, 256> t{};
  t[' '] = t['\t'] = kBlank;
  for (int c = 0; c < 256; ++c) {
    if (pascal_detail::kByteClass[c] == pascal_detail::kName) t[c] = kName;
  }
  for (char c : {'.', '<', '>', ',', '^'}) t[static_cast<unsigned char>(c)] = kInType;
  return t;
}();

// True when `line` is one whole field declaration in the plainest form:
// names, a colon, a type of names and `.<>,^` without `record`, `;`, and
// blanks. Such a line, read from the top, is an item of its own.
bool PlainField(std::string_view line) {
  const auto* p = reinterpret_cast<const unsigned char*>(line.data());
  const auto* const end = p + line.size();
  auto skip_blanks = [&] {
    while (p < end && kPlain[*p] == kBlank) ++p;
  };
  // Past the name at p: kPlain's names are the reader's.
  auto skip_name = [&] {
    const char* const data = reinterpret_cast<const char*>(line.data());
    const size_t at = static_cast<size_t>(reinterpret_cast<const char*>(p) - data);
    p += pascal_detail::NameRunEnd(data, at, line.size()) - at;
  };
  for (;;) {
    skip_blanks();
    if (p == end || kPlain[*p] != kName) return false;
    skip_name();
    skip_blanks();
    if (p == end) return false;
    if (*p == ':') break;
    if (*p != ',') return false;
    ++p;
  }
  ++p;
  skip_blanks();
  bool type = false;
  while (p < end && *p != ';') {
    const uint8_t kind = kPlain[*p];
    if (kind == kOther) return false;
    if (kind == kName) {
      const auto* word = p;
      skip_name();
      if (p - word == 6 &&
          EqualsLower(std::string_view(reinterpret_cast<const char*>(word), 6), "record")) {
        return false;
      }
      type = true;
      continue;
    }
    ++p;
  }
  if (!type || p == end) return false;
  ++p;
  skip_blanks();
  return p == end;
}

// What an item without code holds, by its first line.
ItemKind KindOfEmptyItem(std::string_view line) {
  size_t at = 0;
  while (at < line.size() &&
         pascal_detail::kByteClass[static_cast<unsigned char>(line[at])] == pascal_detail::kBlank) {
    ++at;
  }
  if (at == line.size()) return ItemKind::kBlank;
  // Lazarus folds from {%region ...} to {%endregion ...}, the words in any case.
  for (std::string_view marker : {"{%region", "{%endregion"}) {
    const std::string_view rest = line.substr(at);
    if (rest.size() >= marker.size() && EqualsLower(rest.substr(0, marker.size()), marker) &&
        (rest.size() == marker.size() ||
         pascal_detail::kByteClass[static_cast<unsigned char>(rest[marker.size()])] !=
             pascal_detail::kName)) {
      return ItemKind::kRegion;
    }
  }
  return ItemKind::kComment;
}

// A scan of lines into items that stops at a piece's end and may go on.
struct ItemScan {
  PascalState state;
  FieldList fields;
  bool directive = false;  // in the open item
  bool declares = false;   // some item declares names (FieldList::DeclaresNames)
  size_t item = 0;         // where the open item starts
  size_t count = 0;        // items ended
  // Where each ended item starts, once one has spanned lines.
  std::vector<size_t> starts;
  // The items without code and those that must not move, by their first
  // lines in `lines`.
  std::vector<MarkedItem> marked;
  std::vector<UnmovableItem> unmovable;

  // Reads lines [from, to), the first of which starts an item, unless the
  // scan goes on from lines before `from`.
  void Read(LineSpan lines, size_t from, size_t to) {
    PascalToken token;
    for (size_t i = from; i < to; ++i) {
      const std::string_view text = lines[i];
      if (i == item && state.AtTop() && PlainField(text)) {
        // An item of one line, as the reader would find it.
        if (!starts.empty()) starts.push_back(item);
        ++count;
        item = i + 1;
        continue;
      }
      PascalLine line(text, state);
      while (line.Next(token)) fields.Take(token);
      directive = directive || line.SawDirective();
      if (!state.AtTop() || !fields.Ended()) continue;
      if (fields.Empty()) marked.push_back({item, KindOfEmptyItem(lines[item])});
      if (!fields.Fields()) {
        unmovable.push_back({item, Unsortable::kNotFields});
      } else if (directive) {
        // A directive may hold for the lines after it: moved, or passed by
        // another item, it would hold for others.
        unmovable.push_back({item, Unsortable::kDirective});
      }
      declares = declares || fields.DeclaresNames();
      if (i != item && starts.empty()) {
        // Each item before was one line.
        for (size_t k = 0; k < count; ++k) starts.push_back(item - count + k);
      }
      if (!starts.empty() || i != item) starts.push_back(item);
      ++count;
      item = i + 1;
      fields = FieldList();
      directive = false;
    }
  }
  // Appends where each ended item starts to `out`, counted from `first`;
  // `from` is the scan's first line.
  void AppendStarts(size_t from, size_t first, std::vector<size_t>& out) const {
    if (starts.empty()) {
      for (size_t k = 0; k < count; ++k) out.push_back(from + k - first);
    } else {
      for (size_t start : starts) out.push_back(start - first);
    }
  }
  // Appends the marked and unmovable items to the block's, counted from its
  // first line.
  void AppendNotes(DeclarationBlock& block) const {
    for (MarkedItem m : marked) block.marked.push_back({m.start - block.first, m.kind});
    for (UnmovableItem u : unmovable) block.unmovable.push_back({u.start - block.first, u.reason});
  }
};

}  // namespace

void ReadItems(LineSpan lines, PascalState state, DeclarationBlock& block) {
  // A large block (see large_unit.h) is read in pieces at the same time, each as if it began
  // with an item, as it does unless an item runs over from the piece
  // before; from such a piece on, the lines are read again in turn.
  const size_t first = block.first;
  const size_t end = block.last + 1;
  const size_t pieces =
      TakesLargePath(end - first) ? (end - first + parallel::kGrain - 1) / parallel::kGrain : 1;
  auto piece_begin = [&](size_t k) { return first + k * parallel::kGrain; };
  auto piece_end = [&](size_t k) {
    return pieces == 1 ? end : std::min(end, first + (k + 1) * parallel::kGrain);
  };
  std::vector<ItemScan> scans(pieces);
  parallel::ForEach(pieces, end - first, [&](size_t k) {
    scans[k].item = piece_begin(k);
    if (k == 0) scans[k].state = state;
    scans[k].state.nests = state.nests;
    scans[k].Read(lines, piece_begin(k), piece_end(k));
  });
  bool any_spans = false, declares_names = false;
  for (size_t k = 0; k < scans.size(); ++k) {
    ItemScan& scan = scans[k];
    const size_t piece_last = piece_end(k);
    if (scan.item < piece_last && k + 1 < scans.size()) {
      // An item runs over into the next piece: read on from here in turn.
      scan.Read(lines, piece_last, end);
      scans.resize(k + 1);
    }
    any_spans = any_spans || !scan.starts.empty();
    declares_names = declares_names || scan.declares;
    if (k + 1 == scans.size() && scan.item < end) {
      throw UnsortableBlock(Unsortable::kRunsPastEnd, scan.item);
    }
  }
  block.items.clear();
  block.marked.clear();
  block.unmovable.clear();
  for (size_t k = 0; k < scans.size(); ++k) {
    if (any_spans) scans[k].AppendStarts(piece_begin(k), first, block.items);
    scans[k].AppendNotes(block);
  }
  block.name_uses.clear();
  if (declares_names) block.name_uses = NameUses(lines, block, state);
  block.opener_in_comment = std::any_of(scans.begin(), scans.end(), [](const ItemScan& scan) {
    return scan.state.opener_in_comment;
  });
}

namespace {

// What one item declares and uses, as NameUses reads it.
struct ItemNames {
  size_t start = 0;                     // counted from the block's first line
  std::vector<std::string_view> names;  // declared by its enumerations
  std::vector<std::string_view> words;  // every word of its code
};

// Reads the code of lines[from, to) from `state` into `item`.
void ReadItemNames(LineSpan lines, size_t from, size_t to, PascalState& state, ItemNames& item) {
  // The bracket depth inside each open enumeration.
  std::vector<uint32_t> enumerations;
  bool type_start = false, name_next = false;
  PascalToken token;
  for (size_t k = from; k < to; ++k) {
    PascalLine line(lines[k], state);
    while (line.Next(token)) {
      if (!enumerations.empty() && state.brackets < enumerations.back()) enumerations.pop_back();
      const bool in_enumeration = !enumerations.empty() && state.brackets == enumerations.back();
      if (token.kind == PascalToken::Kind::kWord) {
        item.words.push_back(token.text);
        if (in_enumeration && name_next) item.names.push_back(token.text);
      }
      if (token.Is('(') && type_start) enumerations.push_back(state.brackets);
      name_next = (token.Is('(') && type_start) || (in_enumeration && token.Is(','));
      type_start = token.Is(':') || token.IsWord("of");
    }
  }
}

}  // namespace

std::vector<std::pair<size_t, size_t>> NameUses(LineSpan lines, const DeclarationBlock& block,
                                                PascalState state) {
  std::vector<ItemNames> items;
  const size_t count = block.items.empty() ? block.size() : block.items.size();
  for (size_t k = 0; k < count; ++k) {
    ItemNames item;
    item.start = block.items.empty() ? k : block.items[k];
    const size_t end =
        k + 1 < count ? (block.items.empty() ? k + 1 : block.items[k + 1]) : block.size();
    ReadItemNames(lines, block.first + item.start, block.first + end, state, item);
    items.push_back(std::move(item));
  }
  std::vector<std::pair<size_t, size_t>> uses;
  for (size_t d = 0; d < items.size(); ++d) {
    if (items[d].names.empty()) continue;
    for (size_t u = d + 1; u < items.size(); ++u) {
      const bool uses_one =
          std::any_of(items[u].words.begin(), items[u].words.end(), [&](std::string_view word) {
            return std::any_of(
                items[d].names.begin(), items[d].names.end(),
                [&](std::string_view name) { return EqualsIgnoringCase(word, name); });
          });
      if (uses_one) uses.emplace_back(items[d].start, items[u].start);
    }
  }
  return uses;
}

}  // namespace quorvel
