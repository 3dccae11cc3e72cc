#include "line_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "large_array.h"

namespace quorvel {

TextExtent FindText(std::string_view contents) {
  size_t mark = contents.find(kEndOfFileMark);
  if (mark == std::string_view::npos) return {contents, false};
  // The scan starts at the first mark itself: "a\x1a\x1a" gives "a" and false, while "a\x1ab"
  // gives "a" and true.
  bool padding_only = std::all_of(contents.begin() + static_cast<std::ptrdiff_t>(mark),
                                  contents.end(), [](char c) { return c == kEndOfFileMark; });
  return {contents.substr(0, mark), !padding_only};
}

namespace {

#if defined(__SSE2__)
// Bit k set where p[k] is CR, and where it is LF, for the 16 bytes at p.
struct EndBits {
  unsigned cr, lf;
};
EndBits EndBitsAt(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))))};
}
#endif

#if defined(__SSE2__)
// The number of bits set in 16 bits, without a call to the compiler's
// library where the processor's own count is not assumed.
size_t BitCount(unsigned x) {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0f0fu;
  return (x + (x >> 8)) & 0x1fu;
}
#endif

// The first CR or LF in [p, end), or end.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time.
  for (; end - p >= 16; p += 16) {
    const EndBits bits = EndBitsAt(p);
    if (unsigned any = bits.cr | bits.lf) return p + __builtin_ctz(any);
  }
#endif
  // Eight bytes at a time while none of them is below 14 (CR is 13, LF 10).
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (((word - kOnes * 14) & ~word & kHighs) == 0) continue;
    for (const char* q = p; q < p + 8; ++q) {
      if (*q == '\n' || *q == '\r') return q;
    }
  }
  for (; p < end; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return end;
}

// The number of line ends in [p, end): each LF, and each CR that no LF follows.
size_t CountLineEnds(const char* p, const char* const end) {
  size_t count = 0;
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const EndBits bits = EndBitsAt(p);
    // A CR with an LF right after it ends its line together with that LF.
    const unsigned lf_after = (bits.lf >> 1) | ((end - p > 16 && p[16] == '\n') ? 0x8000u : 0u);
    count += BitCount(bits.lf | (bits.cr & ~lf_after));
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\n' || (*p == '\r' && !(p + 1 < end && p[1] == '\n'))) ++count;
  }
  return count;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Counting first lets the vector be allocated once, at its final size.
  std::vector<std::string_view> lines;
  lines.reserve(CountLineEnds(p, end) + 1);
  AdviseHugePages(lines.data(), lines.capacity() * sizeof(std::string_view));
  const char* start = p;  // of the line being read
  // Ends the line at the line end `eol`.
  auto end_line = [&](const char* eol) {
    lines.emplace_back(start, static_cast<size_t>(eol - start));
    start = eol + ((*eol == '\r' && eol + 1 < end && eol[1] == '\n') ? 2 : 1);
  };
#if defined(__SSE2__)
  // Sixteen bytes at a time, visiting each CR and LF among them.
  for (; end - p >= 16; p += 16) {
    const EndBits bits = EndBitsAt(p);
    for (unsigned ends = bits.cr | bits.lf; ends != 0; ends &= ends - 1) {
      const char* eol = p + __builtin_ctz(ends);
      if (eol >= start) end_line(eol);  // else the LF of a CR LF, taken already
    }
  }
#endif
  for (p = start > p ? start : p; (p = FindLineEnd(p, end)) < end; p = start) end_line(p);
  if (start < end) lines.emplace_back(start, static_cast<size_t>(end - start));
  return lines;
}

std::string_view WrittenLineEnd(std::string_view source, std::string_view line, LineEnds ends) {
  if (ends == LineEnds::kCrLf) return kLineEnd;
  // std::less orders even pointers into unrelated buffers, where the built-in < gives no specified
  // result.
  const std::less<const char*> before;
  const char* end = line.data() + line.size();
  const char* const source_end = source.data() + source.size();
  if (before(line.data(), source.data()) || before(source_end, end)) return kLineEnd;
  // The bound is tested before *end is read. A last line stopped by an end-of-file mark also gets
  // an empty end here.
  if (end == source_end || (*end != '\r' && *end != '\n')) return {};
  const size_t length = (*end == '\r' && end + 1 < source_end && end[1] == '\n') ? 2 : 1;
  return std::string_view(end, length);
}

std::string_view WrittenTail(std::string_view source, LineEnds ends) {
  if (ends == LineEnds::kCrLf) return {};
  // The text is a prefix of `source`, so its size is the first mark's offset; without a mark the
  // tail is empty.
  return source.substr(FindText(source).text.size());
}

std::string WrittenText(std::string_view source, const std::vector<std::string_view>& lines,
                        LineEnds ends) {
  size_t size = 0;
  for (std::string_view line : lines) size += line.size() + kLineEnd.size();
  std::string text;
  text.reserve(std::max(size, source.size()));
  for (std::string_view line : lines) {
    text += line;
    text += WrittenLineEnd(source, line, ends);
  }
  text += WrittenTail(source, ends);
  return text;
}

}  // namespace quorvel
