// How a unit's bytes are read as characters: UTF-8 or Windows-1252.
#include "pascal/text_encoding.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "env/parallel.h"
#include "pascal/ascii_text.h"

namespace quorvel {
namespace {

// Windows-1252 bytes 0x80-0x9F; the rest equal their Latin-1 code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) t[c] = static_cast<unsigned char>(c + 32);  // not the multiplication sign
  }
  t[0x8A] = 0x9A;  // Š
  t[0x8C] = 0x9C;  // Œ
  t[0x8E] = 0x9E;  // Ž
  t[0x9F] = 0xFF;  // Ÿ
  return t;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

}  // namespace

bool IsValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t p = 0;
  while (p < n) {
    // ASCII, most of any text, thirty-two bytes at a time, then eight.
    if (n - p >= 32) {
      std::uint64_t words[4];
      std::memcpy(words, s + p, 32);
      if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) == 0) {
        p += 32;
        continue;
      }
    }
    if (n - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + p, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    if (s[p] < 0x80) {
      ++p;
      continue;
    }
    // A character takes at most four bytes, so each step looks at four.
    int32_t i = 0;
    const auto length = static_cast<int32_t>(n - p < 4 ? n - p : 4);
    UChar32 c;
    U8_NEXT(s + p, i, length, c);
    if (c < 0) return false;
    p += static_cast<size_t>(i);
  }
  return true;
}

namespace {

// Bytes of text a piece of work reads; a text of fewer than kParallelText
// bytes is read on the calling thread, as starting threads would cost more.
constexpr size_t kTextPiece = size_t{1} << 16;
constexpr size_t kParallelText = size_t{1} << 20;

// True when check(piece) holds for each piece of text, the pieces read on
// several threads when there are many; each piece but the first starts
// where `starts_piece` allows, at most 3 bytes after its nominal start.
template <typename Check, typename StartsPiece>
bool AllPieces(std::string_view text, const Check& check, const StartsPiece& starts_piece) {
  if (text.size() < kParallelText) return check(text);
  const size_t pieces = (text.size() + kTextPiece - 1) / kTextPiece;
  const auto start = [&](size_t k) {
    size_t at = std::min(k * kTextPiece, text.size());
    for (size_t moved = 0; k > 0 && at < text.size() && moved < 3 && !starts_piece(text[at]);
         ++moved) {
      ++at;
    }
    return at;
  };
  std::atomic<bool> all{true};
  parallel::ForEach(pieces, text.size(), [&](size_t k) {
    if (!all.load(std::memory_order_relaxed)) return;
    const size_t begin = start(k);
    const size_t end = k + 1 < pieces ? start(k + 1) : text.size();
    if (!check(text.substr(begin, end - begin))) all.store(false, std::memory_order_relaxed);
  });
  return all.load();
}

// True when each line starts at most two bytes (a line end) after the one
// before it ends, so that together they span one stretch of memory whose
// other bytes are line ends.
bool SpanOneText(LineSpan lines) {
  for (size_t i = 1; i < lines.size(); ++i) {
    const char* end = lines[i - 1].data() + lines[i - 1].size();
    if (lines[i].data() < end || lines[i].data() > end + 2) return false;
  }
  return true;
}

}  // namespace

bool IsAsciiText(std::string_view text) {
  return AllPieces(
      text, [](std::string_view piece) { return IsAscii(piece); }, [](char) { return true; });
}

bool IsValidUtf8Text(std::string_view text) {
  // A piece starts where a character may: not on a continuation byte. Four
  // of those in a row are invalid wherever they stand.
  return AllPieces(
      text, [](std::string_view piece) { return IsValidUtf8(piece); },
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

TextEncoding DetectEncoding(LineSpan lines) {
  // Most units are ASCII throughout: one pass over their text settles it.
  if (const LineIndex* index = lines.WholeIndex()) {
    // Between its lines, the text holds only line ends, which are ASCII, so
    // it is valid exactly when every line is.
    const std::string_view text = index->text();
    return IsAsciiText(text) || IsValidUtf8Text(text) ? TextEncoding::kUtf8
                                                      : TextEncoding::kWindows1252;
  }
  if (!lines.empty() && SpanOneText(lines)) {
    const char* begin = lines.front().data();
    const char* end = lines.back().data() + lines.back().size();
    if (IsAscii(std::string_view(begin, static_cast<size_t>(end - begin)))) {
      return TextEncoding::kUtf8;
    }
  }
  for (std::string_view line : lines) {
    if (!IsAscii(line) && !IsValidUtf8(line)) return TextEncoding::kWindows1252;
  }
  return TextEncoding::kUtf8;
}

std::u16string DecodeWindows1252(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    out.push_back(c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : static_cast<char16_t>(c));
  }
  return out;
}

std::string FoldWindows1252(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(kFold[static_cast<unsigned char>(ch)]);
  return out;
}

}  // namespace quorvel
