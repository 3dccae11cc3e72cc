// The one Pascal reader of the core: it walks a unit's code line by line,
// past comments and strings, and knows how deep in brackets and inline
// records it stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pascal/ascii_text.h"

namespace quorvel {

// Where the reader stands at the start of a line: in code, in a comment or
// a multi-line string that runs on, and how many brackets and inline records
// are open; and how the unit's comments read. Plain strings and // comments
// end with their line, so they never carry over.
struct PascalState {
  enum class Comment : std::uint8_t {
    kNone,       // in code
    kBrace,      // in { }
    kParenStar,  // in (* *)
    kString,     // in a multi-line string: an odd run of 3 or more quotes that
                 // ends its line opens it; the same run first on a line closes it
  };
  Comment comment = Comment::kNone;
  bool nests = false;              // a comment's own opener nests in it (Free Pascal's fpc, objfpc)
  bool opener_in_comment = false;  // where they do not, a comment read so far held its
                                   // own opener, so that nesting would read it otherwise
  std::uint32_t depth = 0;         // the open comment's nested openers not yet closed,
                                   // or the open string's quotes
  std::uint32_t brackets = 0;      // open ( and [
  std::uint32_t records = 0;       // open `record`s, each closed by its `end`

  // True when in code, outside every bracket and record.
  bool AtTop() const { return comment == Comment::kNone && brackets == 0 && records == 0; }
  bool operator==(const PascalState&) const = default;
};

// A piece of code the reader meets: a word (of IsPascalNameChar's bytes; `&`
// before one is a symbol of its own), a string
// literal ('...' with '' inside, to the line's end when it does not close),
// or any other byte but a blank. A compiler directive is a comment.
struct PascalToken {
  enum class Kind : std::uint8_t { kWord, kString, kSymbol };
  Kind kind = Kind::kSymbol;
  std::string_view text;
  std::size_t at = 0;  // where text starts in the line
  bool top = false;    // outside every bracket and record before the token

  bool Is(char c) const { return kind == Kind::kSymbol && text[0] == c; }
  // True for a word equal to `lower` (which must be lower case) in any case.
  bool IsWord(std::string_view lower) const;
};

namespace pascal_detail {

// What a byte starts in code.
enum ByteClass : std::uint8_t { kBlank, kName, kSymbol, kSpecial };
inline constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = c <= ' ' ? kBlank : kPascalNameChars[c] ? kName : kSymbol;
  }
  for (char c : {'{', '(', '/', '\'', ')', '[', ']', '&'})
    t[static_cast<unsigned char>(c)] = kSpecial;
  return t;
}();

// Where the run of name bytes (kPascalNameChars) that starts at `at` ends.
inline std::size_t NameRunEnd(const char* data, std::size_t at, std::size_t size) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: 0x80 and up, letters of either case, digits, _.
  for (; size - at >= 16; at += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i lower = _mm_or_si128(b, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(b, _mm_set1_epi8('9' + 1)));
    const __m128i other =
        _mm_or_si128(_mm_cmplt_epi8(b, _mm_setzero_si128()), _mm_cmpeq_epi8(b, _mm_set1_epi8('_')));
    const auto name =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
    if (name != 0xffffu) return at + static_cast<std::size_t>(__builtin_ctz(~name));
  }
#endif
  while (at < size && kByteClass[static_cast<unsigned char>(data[at])] == kName) ++at;
  return at;
}

}  // namespace pascal_detail

inline bool PascalToken::IsWord(std::string_view lower) const {
  return kind == Kind::kWord && EqualsLower(text, lower);
}

// Reads the code of one line, token by token, from `state` (which it keeps
// up to date, so that the next line goes on from it). Allocates nothing.
class PascalLine {
 public:
  PascalLine(std::string_view line, PascalState& state) : line_(line), state_(state) {}

  // The next token in code, skipping blanks and comments; false at the
  // line's end, where `state` is then the state for the next line.
  bool Next(PascalToken& token) {
    using namespace pascal_detail;
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    for (;;) {
      if (state_.comment != PascalState::Comment::kNone && !SkipComment()) return false;
      while (at_ < size && kByteClass[static_cast<unsigned char>(data[at_])] == kBlank) ++at_;
      if (at_ == size) return false;
      const std::size_t start = at_;
      const char c = data[at_];
      token.top = state_.brackets == 0 && state_.records == 0;
      token.at = start;
      switch (kByteClass[static_cast<unsigned char>(c)]) {
        case kName: {
          at_ = NameRunEnd(data, at_ + 1, size);
          token.kind = PascalToken::Kind::kWord;
          token.text = line_.substr(start, at_ - start);
          // An escaped word (&end) is a name, never a keyword.
          if (!(start > 0 && data[start - 1] == '&')) Keyword(token.text);
          return true;
        }
        case kSymbol:
          ++at_;
          return Symbol(token, start);
        default:
          break;
      }
      // The bytes that may open a comment, a string or a bracket.
      const char next = at_ + 1 < size ? data[at_ + 1] : '\0';
      if (c == '{') {
        directive_ |= next == '$';
        ++at_;
        state_.comment = PascalState::Comment::kBrace;
        continue;
      }
      if (c == '(' && next == '*') {
        directive_ |= at_ + 2 < size && data[at_ + 2] == '$';
        at_ += 2;
        state_.comment = PascalState::Comment::kParenStar;
        continue;
      }
      if (c == '/' && next == '/') {
        at_ = size;
        return false;
      }
      if (c == '\'') {
        if (OpensMultiLineString(start)) {
          token.kind = PascalToken::Kind::kString;
          token.text = line_.substr(start);
          at_ = size;
          return true;
        }
        ++at_;
        while (at_ < size) {
          const void* quote = std::memchr(data + at_, '\'', size - at_);
          if (quote == nullptr) {
            at_ = size;
            break;
          }
          at_ = static_cast<std::size_t>(static_cast<const char*>(quote) - data) + 1;
          if (at_ < size && data[at_] == '\'') {
            ++at_;  // '' stands for one quote
            continue;
          }
          break;
        }
        token.kind = PascalToken::Kind::kString;
        token.text = line_.substr(start, at_ - start);
        return true;
      }
      ++at_;
      if (c == '(' || c == '[') {
        ++state_.brackets;
      } else if ((c == ')' || c == ']') && state_.brackets > 0) {
        --state_.brackets;
      }
      return Symbol(token, start);
    }
  }

  // Reads to the line's end; `state` is then the state for the next line.
  void Finish() {
    PascalToken token;
    while (Next(token)) {
    }
  }

  // Where the reader stands now.
  const PascalState& state() const { return state_; }

  // True when a compiler directive ({$ } or (*$ *)) has opened on the line
  // so far.
  bool SawDirective() const { return directive_; }

 private:
  bool Symbol(PascalToken& token, std::size_t start) {
    token.kind = PascalToken::Kind::kSymbol;
    token.text = line_.substr(start, 1);
    return true;
  }

  // `record` opens an inline record; `end` closes the innermost one.
  void Keyword(std::string_view word) {
    if (word.size() == 6 && EqualsLower(word, "record")) {
      ++state_.records;
    } else if (word.size() == 3 && state_.records > 0 && EqualsLower(word, "end")) {
      --state_.records;
    }
  }

  // True when the quotes at `start` open a multi-line string, which then is
  // open: an odd run of three or more that only blanks follow.
  bool OpensMultiLineString(std::size_t start) {
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    std::size_t end = start;
    while (end < size && data[end] == '\'') ++end;
    const std::size_t quotes = end - start;
    if (quotes < 3 || quotes % 2 == 0) return false;
    while (end < size && IsBlank(data[end])) ++end;
    if (end != size) return false;
    state_.comment = PascalState::Comment::kString;
    state_.depth = static_cast<std::uint32_t>(quotes);
    return true;
  }

  // Skips to the end of the open comment or multi-line string; false when it
  // runs past the line.
  bool SkipComment() {
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    if (state_.comment == PascalState::Comment::kString) return SkipString();
    if (at_ >= size) return false;
    if (state_.nests) return SkipNestedComment();
    const std::size_t body = at_;
    if (state_.comment == PascalState::Comment::kBrace) {
      const void* close = std::memchr(data + at_, '}', size - at_);
      const std::size_t end =
          close == nullptr ? size
                           : static_cast<std::size_t>(static_cast<const char*>(close) - data);
      if (!state_.opener_in_comment && std::memchr(data + body, '{', end - body) != nullptr) {
        state_.opener_in_comment = true;
      }
      at_ = end;
      if (close == nullptr) return false;
      ++at_;
    } else {
      bool closed = false;
      for (;;) {
        const void* star = at_ < size ? std::memchr(data + at_, '*', size - at_) : nullptr;
        if (star == nullptr) {
          at_ = size;
          break;
        }
        at_ = static_cast<std::size_t>(static_cast<const char*>(star) - data) + 1;
        if (at_ < size && data[at_] == ')') {
          closed = true;
          break;
        }
      }
      // A ( before a * of the comment, its closing one included, would open
      // one more where comments nest.
      const std::size_t last_star = closed ? at_ - 1 : size;
      for (std::size_t k = body; !state_.opener_in_comment && k < last_star;) {
        const void* paren = std::memchr(data + k, '(', last_star - k);
        if (paren == nullptr) break;
        k = static_cast<std::size_t>(static_cast<const char*>(paren) - data) + 1;
        state_.opener_in_comment = k < size && data[k] == '*';
      }
      if (!closed) return false;
      ++at_;
    }
    state_.comment = PascalState::Comment::kNone;
    return true;
  }

  // SkipComment where comments nest: in { } each { opens one more, in (* *)
  // each (*, and the other kind's markers are text.
  bool SkipNestedComment() {
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    const bool brace = state_.comment == PascalState::Comment::kBrace;
    while (at_ < size) {
      // The next marker: in { } the first { or }; in (* *) the next *,
      // which ends a (* where a ( stands before it since at_ and else
      // opens *) where a ) follows it.
      bool opens = false;
      if (brace) {
        const char* const open = Find(at_, size, '{');
        const char* const close = Find(at_, open ? Offset(open) : size, '}');
        if (close == nullptr && open == nullptr) break;
        opens = close == nullptr;
        at_ = Offset(opens ? open : close) + 1;
      } else {
        const char* const star = Find(at_, size, '*');
        if (star == nullptr) break;
        const std::size_t k = Offset(star);
        opens = k > at_ && data[k - 1] == '(';
        at_ = k + 1;
        if (!opens && !(at_ < size && data[at_] == ')')) continue;
        if (!opens) ++at_;
      }
      if (opens) {
        ++state_.depth;
      } else {
        if (state_.depth == 0) {
          state_.comment = PascalState::Comment::kNone;
          return true;
        }
        --state_.depth;
      }
    }
    at_ = size;
    return false;
  }

  // The first `c` in line_[from, to), or null.
  const char* Find(std::size_t from, std::size_t to, char c) const {
    return from < to ? static_cast<const char*>(std::memchr(line_.data() + from, c, to - from))
                     : nullptr;
  }
  std::size_t Offset(const char* p) const { return static_cast<std::size_t>(p - line_.data()); }

  // Skips a line of an open multi-line string: true, past the closing
  // quotes, when they stand first on the line.
  bool SkipString() {
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    std::size_t k = at_;
    while (k < size && IsBlank(data[k])) ++k;
    std::size_t quotes = 0;
    while (k + quotes < size && data[k + quotes] == '\'' && quotes < state_.depth) ++quotes;
    if (quotes != state_.depth) {
      at_ = size;
      return false;
    }
    at_ = k + quotes;
    state_.comment = PascalState::Comment::kNone;
    state_.depth = 0;
    return true;
  }

  std::string_view line_;
  PascalState& state_;
  std::size_t at_ = 0;
  bool directive_ = false;
};

// Reads the whole of `line` from `state`, leaving the state for the next line.
inline void ReadPascalLine(std::string_view line, PascalState& state) {
  PascalLine(line, state).Finish();
}

}  // namespace quorvel
