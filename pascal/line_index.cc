// The lines of a text as offsets, split on several threads when it is long.
#include "pascal/line_index.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "env/large_array.h"
#include "env/parallel.h"
#include "pascal/large_unit.h"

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
  // Sixteen bytes at a time, while the byte after them is in the range: a
  // CR with an LF right after it ends its line together with that LF. Each
  // byte of `ends` counts up to 255 line ends, then they are summed.
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (end - p > 16) {
    __m128i ends = _mm_setzero_si128();
    for (int round = 0; round < 255 && end - p > 16; ++round, p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(bytes, cr));
      // Each match is 0xff, one taken away.
      ends = _mm_sub_epi8(ends, _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), lone_cr));
    }
    const __m128i sums = _mm_sad_epu8(ends, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\n' || (*p == '\r' && !(p + 1 < end && p[1] == '\n'))) ++count;
  }
  return count;
}

// Writes to starts[1..] where each line after a line end in [from, end)
// starts, and, when `last`, where the text ends after a last line without a
// line end, each counted from `text`, shifted left by two bits with the
// length of the line end before it there; returns how many it wrote.
template <typename Offset>
size_t FindStarts(const char* const text, const char* const from, const char* const end, bool last,
                  Offset* starts) {
  const char* p = from;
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
  if (last && start < end) {
    starts[++count] = static_cast<Offset>(static_cast<size_t>(end - text) << 2);
  }
  return count;
}

// A long text is read in pieces of this many bytes, several at once.
constexpr size_t kPieceBytes = size_t{1} << 20;

// Where the pieces of [begin, end) start, then `end`: about every
// kPieceBytes, never between the CR and the LF of a CR LF.
std::vector<const char*> PieceStarts(const char* const begin, const char* const end) {
  std::vector<const char*> cuts = {begin};
  for (size_t at = kPieceBytes; at + kPieceBytes / 2 < static_cast<size_t>(end - begin);
       at += kPieceBytes) {
    const char* cut = begin + at;
    if (cut[-1] == '\r' && cut[0] == '\n') ++cut;
    cuts.push_back(cut);
  }
  cuts.push_back(end);
  return cuts;
}

}  // namespace

LineIndex::LineIndex(std::string_view text, bool wide) : text_(text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Each piece's line ends are counted, then their starts found, on
  // several threads: the pieces' counts say where each piece's go.
  const std::vector<const char*> cuts = PieceStarts(begin, end);
  const size_t pieces = cuts.size() - 1;
  std::vector<size_t> before(pieces + 1, 0);  // line ends before each piece
  parallel::ForEach(pieces, text.size(),
                    [&](size_t k) { before[k + 1] = CountLineEnds(cuts[k], cuts[k + 1]); });
  for (size_t k = 0; k < pieces; ++k) before[k + 1] += before[k];
  const size_t line_ends = before[pieces];
  // Counting first lets the offsets be allocated once: a line for each line
  // end, one more after the last, and the end of the text.
  starts_ = IndexArray(line_ends + 2, wide ? UINT64_MAX : OffsetBound(text.size()));
  starts_.Set(0, 0);
  const auto find = [&](auto* starts) {
    std::vector<size_t> found(pieces);
    parallel::ForEach(pieces, text.size(), [&](size_t k) {
      found[k] = FindStarts(begin, cuts[k], cuts[k + 1], k + 1 == pieces, starts + before[k]);
    });
    return before[pieces - 1] + found[pieces - 1];
  };
  count_ = starts_.wide() ? find(starts_.Wide()) : find(starts_.Narrow());
  if (!wide && TakesLargePath(count_)) MakeNear();
}

LineIndex::~LineIndex() { FreeNear(); }

LineIndex& LineIndex::operator=(LineIndex&& other) noexcept {
  if (this != &other) {
    FreeNear();
    text_ = other.text_;
    starts_ = std::move(other.starts_);
    runs_ = std::move(other.runs_);
    near_ = std::exchange(other.near_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

void LineIndex::MakeNear() {
  const size_t entries = count_ + 1;
  const size_t runs = (entries + (size_t{1} << kRunBits) - 1) >> kRunBits;
  std::vector<std::uint64_t> run_starts(runs);
  std::atomic<bool> near{true};
  parallel::ForEach(runs, entries, [&](size_t r) {
    const size_t first = r << kRunBits;
    const size_t last = std::min(entries, first + (size_t{1} << kRunBits)) - 1;
    // A run's start, without the line end before it, which each entry keeps.
    run_starts[r] = starts_[first] & ~kEndMask;
    if (starts_[last] - run_starts[r] >= (std::uint64_t{1} << (kNearBits + kEndBits))) {
      near.store(false, std::memory_order_relaxed);
    }
  });
  if (!near) return;
  const size_t bytes = entries * sizeof(std::uint16_t);
  auto* offsets = static_cast<std::uint16_t*>(AllocateLarge(bytes));
  // Below 2 MiB the offsets get no huge pages (see AllocateLarge), and
  // faulting their pages in from several threads at once costs more than
  // filling them on one.
  parallel::ForEach(runs, bytes >= (size_t{2} << 20) ? entries : 0, [&](size_t r) {
    const size_t first = r << kRunBits;
    const size_t last = std::min(entries, first + (size_t{1} << kRunBits));
    for (size_t i = first; i < last; ++i) {
      offsets[i] = static_cast<std::uint16_t>(starts_[i] - run_starts[r]);
    }
  });
  runs_ = std::move(run_starts);
  near_ = offsets;
  starts_ = IndexArray();
}

void LineIndex::FreeNear() {
  if (near_ != nullptr) FreeLarge(near_, (count_ + 1) * sizeof(std::uint16_t));
  near_ = nullptr;
}

}  // namespace quorvel
