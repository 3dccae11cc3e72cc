#include "line_index.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {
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

// Writes to starts[1..] where each line of [text, end) after the first
// starts, then where the text ends, each shifted left by two bits with the
// length of the line end before it there, and returns the number of lines.
template <typename Offset>
size_t FindStarts(const char* const text, const char* const end, Offset* starts) {
  const char* p = text;
  const char* start = p;  // of the line being read
  size_t count = 0;
  // Ends the line at the line end `eol`.
  auto end_line = [&](const char* eol) {
    const size_t length = (*eol == '\r' && eol + 1 < end && eol[1] == '\n') ? 2 : 1;
    start = eol + length;
    starts[++count] = static_cast<Offset>((static_cast<size_t>(start - text) << 2) | length);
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
  // A last line without a line end ends with the text.
  if (start < end) starts[++count] = static_cast<Offset>(static_cast<size_t>(end - text) << 2);
  return count;
}

}  // namespace

LineIndex::LineIndex(std::string_view text, bool wide) : text_(text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Counting first lets the offsets be allocated once: a line for each line
  // end, one more after the last, and the end of the text.
  starts_ =
      IndexArray(CountLineEnds(begin, end) + 2, wide ? UINT64_MAX : std::uint64_t{text.size()} + 1);
  starts_.Set(0, 0);
  count_ = starts_.wide() ? FindStarts(begin, end, starts_.Wide())
                          : FindStarts(begin, end, starts_.Narrow());
}

}  // namespace quorvel
