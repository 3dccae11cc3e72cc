// The directives at a unit's head that say whether its comments nest, and
// the form file's kind.
#include "pascal/comment_rule.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pascal/ascii_text.h"
#include "pascal/pascal_reader.h"

namespace quorvel {
namespace {

// The words that end a unit's head: its first declaration or code.
constexpr std::array<std::string_view, 18> kHeadEnds = {
    "uses",           "type",           "const",      "var",       "threadvar", "resourcestring",
    "label",          "implementation", "begin",      "procedure", "function",  "exports",
    "initialization", "constructor",    "destructor", "operator",  "generic",   "class",
};

// How a branch of a conditional stands for Free Pascal.
enum class Branch { kTaken, kSkipped, kUnknown };

// Reads the directives of a unit's head, in order.
class HeadReader {
 public:
  // Reads one directive's text, after its `$`.
  void Directive(std::string_view text) {
    size_t length = 0;
    while (length < text.size() && IsPascalNameChar(text[length])) ++length;
    const std::string_view name = text.substr(0, length);
    std::string_view rest = text.substr(length);
    const std::string_view argument = Word(rest);
    if (EqualsLower(name, "ifdef") || EqualsLower(name, "ifndef")) {
      const bool fpc = EqualsLower(argument, "fpc");
      const bool ifdef = name.size() == 5;
      branches_.push_back(!fpc ? Branch::kUnknown : ifdef ? Branch::kTaken : Branch::kSkipped);
    } else if (EqualsLower(name, "if") || EqualsLower(name, "ifopt")) {
      branches_.push_back(Branch::kUnknown);
    } else if (EqualsLower(name, "else") && !branches_.empty()) {
      Branch& b = branches_.back();
      if (b != Branch::kUnknown) b = b == Branch::kTaken ? Branch::kSkipped : Branch::kTaken;
    } else if (EqualsLower(name, "elseif") && !branches_.empty()) {
      branches_.back() = Branch::kUnknown;
    } else if ((EqualsLower(name, "endif") || EqualsLower(name, "ifend")) && !branches_.empty()) {
      branches_.pop_back();
    } else if (EqualsLower(name, "mode")) {
      Set(EqualsLower(argument, "objfpc") || EqualsLower(argument, "fpc"), true);
    } else if (EqualsLower(name, "modeswitch") && EqualsLower(argument, "nestedcomments")) {
      const std::string_view toggle = rest.substr(0, rest.find_first_of(" \t}*"));
      Set(!(toggle == "-" || EqualsLower(Word(rest), "off")), false);
    } else if ((EqualsLower(name, "i") && !text.empty() && length < text.size() &&
                IsBlank(text[length])) ||
               EqualsLower(name, "include")) {
      if (State() != Branch::kSkipped) included_ = true;
    }
  }

  // A comment in the head holds its own opener.
  void Unsure() { unsure_ = true; }

  std::optional<bool> Result() const {
    if (unsure_ || included_) return std::nullopt;
    return nests_;
  }

 private:
  // The word at the start of `rest` after blanks, taken from it.
  static std::string_view Word(std::string_view& rest) {
    size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && IsPascalNameChar(rest[end])) ++end;
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
  }

  // How the innermost conditionals stand together.
  Branch State() const {
    if (std::find(branches_.begin(), branches_.end(), Branch::kSkipped) != branches_.end()) {
      return Branch::kSkipped;
    }
    if (std::find(branches_.begin(), branches_.end(), Branch::kUnknown) != branches_.end()) {
      return Branch::kUnknown;
    }
    return Branch::kTaken;
  }

  // A mode (`mode`) or the switch says whether comments nest.
  void Set(bool nests, bool mode) {
    switch (State()) {
      case Branch::kSkipped:
        return;
      case Branch::kUnknown:
        unsure_ = true;
        return;
      case Branch::kTaken:
        nests_ = nests;
        if (mode) included_ = false;  // an include before names no mode
        return;
    }
  }

  std::vector<Branch> branches_;
  std::optional<bool> nests_;
  bool unsure_ = false;    // the head cannot tell
  bool included_ = false;  // an include since the last mode
};

// The first of { } ( * in [p, end), or end.
const char* FindCommentByte(const char* p, const char* const end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time.
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'))),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('(')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('*'))));
    if (const unsigned any = static_cast<unsigned>(_mm_movemask_epi8(hits))) {
      return p + __builtin_ctz(any);
    }
  }
#endif
  return std::find_if(p, end, [](char c) { return c == '{' || c == '}' || c == '(' || c == '*'; });
}

}  // namespace

std::optional<bool> CommentsNestByHead(LineSpan lines) {
  HeadReader head;
  // The comment open at a line's start: none, '{' or '('; and the open
  // directive's text so far.
  char open = 0;
  std::string directive;
  bool in_directive = false;
  for (std::string_view line : lines) {
    size_t at = 0;
    while (at < line.size()) {
      if (open != 0) {
        const std::string_view close = open == '{' ? "}" : "*)";
        const std::string_view opener = open == '{' ? "{" : "(*";
        const size_t end = line.find(close, at);
        const std::string_view body =
            line.substr(at, end == std::string_view::npos ? end : end - at);
        if (!in_directive && body.find(opener) != std::string_view::npos) head.Unsure();
        if (in_directive) directive += body;
        if (end == std::string_view::npos) {
          if (in_directive) directive += ' ';
          break;
        }
        if (in_directive) head.Directive(directive);
        at = end + close.size();
        open = 0;
        in_directive = false;
        continue;
      }
      const char c = line[at];
      if (IsBlank(c) || c == '\f' || c == '\v' || c == '\0') {
        ++at;
      } else if (c == '{' || (c == '(' && at + 1 < line.size() && line[at + 1] == '*')) {
        open = c;
        at += c == '{' ? 1 : 2;
        in_directive = at < line.size() && line[at] == '$';
        if (in_directive) ++at;
        directive.clear();
      } else if (c == '/' && at + 1 < line.size() && line[at + 1] == '/') {
        break;
      } else if (IsPascalNameChar(c)) {
        size_t end = at;
        while (end < line.size() && IsPascalNameChar(line[end])) ++end;
        const std::string_view word = line.substr(at, end - at);
        if (std::any_of(kHeadEnds.begin(), kHeadEnds.end(),
                        [&](std::string_view w) { return EqualsIgnoringCase(word, w); })) {
          return head.Result();
        }
        at = end;
      } else if (c == '\'') {
        const size_t end = line.find('\'', at + 1);
        at = end == std::string_view::npos ? line.size() : end + 1;
      } else {
        ++at;
      }
    }
  }
  return head.Result();
}

bool CommentsMayNest(LineSpan lines) {
  bool brace = false, paren = false;
  for (std::string_view line : lines) {
    const char* p = line.data();
    const char* const end = p + line.size();
    while (p < end) {
      // Only these bytes matter, and most lines hold none of them.
      const char* at = FindCommentByte(p, end);
      if (at == end) break;
      const char c = *at;
      const bool pair = at + 1 < end;
      if (c == '{') {
        if (brace) return true;
        brace = true;
      } else if (c == '}') {
        brace = false;
      } else if (c == '(' && pair && at[1] == '*') {
        if (paren) return true;
        paren = true;
        ++at;
      } else if (c == '*' && pair && at[1] == ')') {
        paren = false;
        ++at;
      }
      p = at + 1;
    }
  }
  return false;
}

bool ReadsToAnEnd(LineSpan lines, bool nests) {
  PascalState state;
  state.nests = nests;
  bool end = false;  // the last token in code was the word `end`
  PascalToken token;
  for (std::string_view text : lines) {
    PascalLine line(text, state);
    while (line.Next(token)) {
      if (end && token.Is('.')) return true;
      end = token.IsWord("end");
    }
  }
  return false;
}

std::pair<bool, bool> ReadsToAnEndBothWays(LineSpan lines) {
  // One reading's place: its state, whether its last token in code was the
  // word `end`, and whether it has met `end .`.
  struct Reader {
    PascalState state;
    bool end = false;
    bool ends = false;
    void Read(std::string_view text) {
      PascalLine line(text, state);
      PascalToken token;
      while (!ends && line.Next(token)) {
        ends = end && token.Is('.');
        end = token.IsWord("end");
      }
    }
  };
  Reader flat, nested;
  nested.state.nests = true;
  const auto same = [](const Reader& a, const Reader& b) {
    return a.end == b.end && a.state.comment == b.state.comment && a.state.depth == b.state.depth &&
           a.state.brackets == b.state.brackets && a.state.records == b.state.records;
  };
  for (std::string_view text : lines) {
    if (flat.ends && nested.ends) break;
    if (!flat.ends && !nested.ends && same(flat, nested)) {
      // From the same place, the two read a line alike unless one of its
      // comments holds its own opener, as the flat reading notes.
      flat.state.opener_in_comment = false;
      flat.Read(text);
      if (!flat.state.opener_in_comment) {
        const PascalState was = nested.state;
        nested = flat;
        nested.state.nests = was.nests;
        nested.state.opener_in_comment = was.opener_in_comment;
        continue;
      }
    } else {
      flat.Read(text);
    }
    nested.Read(text);
  }
  return {flat.ends, nested.ends};
}

bool CommentsNestByFormFile(std::string_view form_file) {
  return form_file.size() >= 4 && EqualsLower(form_file.substr(form_file.size() - 4), ".lfm");
}

}  // namespace quorvel
