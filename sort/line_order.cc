#include "line_order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "ascii_collation.h"
#include "icu_collation.h"

namespace quorvel {
namespace {

// Rearranges lines so that lines[k] becomes the old lines[source(k)], in place.
// `source` is a permutation; `mark_done(k)` records that slot k is filled.
template <typename Source, typename Done, typename MarkDone>
void Permute(std::vector<std::string_view>& lines, Source source, Done done, MarkDone mark_done) {
  for (size_t start = 0; start < lines.size(); ++start) {
    if (done(start)) continue;
    std::string_view first = lines[start];
    size_t k = start;
    for (;;) {
      size_t from = source(k);
      mark_done(k);
      if (from == start) {
        lines[k] = first;
        break;
      }
      lines[k] = lines[from];
      k = from;
    }
  }
}

// A line's place in the sort by the ASCII comparison: its first primary
// weights, which settle most comparisons, and its index.
struct AsciiItem {
  std::uint64_t high;  // the prefix, as in AsciiPrefix
  std::uint32_t low;
  std::uint32_t index;
};
static_assert(sizeof(AsciiItem) == 16);

// The number of leading bytes that every line has in common.
size_t SharedLead(const std::vector<std::string_view>& lines) {
  size_t lead = lines.front().size();
  for (std::string_view line : lines) {
    size_t k = 0;
    while (k < lead && k < line.size() && line[k] == lines.front()[k]) ++k;
    lead = k;
  }
  return lead;
}

void SortAscii(std::vector<std::string_view>& lines) {
  // Bytes every line shares weigh the same in every line, so the cached
  // weights start after them (mostly the indentation).
  const size_t lead = SharedLead(lines);
  std::vector<AsciiItem> items(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    AsciiPrefix prefix = PrefixOf(lines[i].substr(lead));
    items[i] = {prefix.high, prefix.low, static_cast<std::uint32_t>(i)};
  }
  // The index as last key makes the sort stable.
  std::sort(items.begin(), items.end(), [&](const AsciiItem& a, const AsciiItem& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    int d = CompareAscii(lines[a.index], lines[b.index]);
    return d != 0 ? d < 0 : a.index < b.index;
  });
  constexpr std::uint32_t kDone = UINT32_MAX;
  Permute(
      lines, [&](size_t k) { return static_cast<size_t>(items[k].index); },
      [&](size_t k) { return items[k].index == kDone; }, [&](size_t k) { items[k].index = kDone; });
}

// Sorts by keys built once per line into one arena.
void SortByKeys(std::vector<std::string_view>& lines, const IcuCollator& collator,
                TextEncoding encoding) {
  std::string arena;
  std::vector<size_t> ends(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    collator.AppendKey(lines[i], encoding, &arena);
    ends[i] = arena.size();
  }
  auto key = [&](size_t i) {
    size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(arena.data() + begin, ends[i] - begin);
  };
  std::vector<size_t> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  constexpr size_t kDone = SIZE_MAX;
  Permute(
      lines, [&](size_t k) { return order[k]; }, [&](size_t k) { return order[k] == kDone; },
      [&](size_t k) { order[k] = kDone; });
}

}  // namespace

void LineOrder::Sort(std::vector<std::string_view>& lines) const {
  if (lines.size() < 2) return;
  bool ascii =
      !natural_ && lines.size() <= UINT32_MAX &&
      std::all_of(lines.begin(), lines.end(), [](std::string_view l) { return IsAscii(l); });
  if (ascii) {
    SortAscii(lines);
  } else {
    SortByKeys(lines, IcuCollator::Get(natural_), encoding_);
  }
}

int LineOrder::Compare(std::string_view a, std::string_view b) const {
  if (!natural_ && IsAscii(a) && IsAscii(b)) return CompareAscii(a, b);
  const IcuCollator& collator = IcuCollator::Get(natural_);
  std::string ka, kb;
  collator.AppendKey(a, encoding_, &ka);
  collator.AppendKey(b, encoding_, &kb);
  return ka.compare(kb);
}

}  // namespace quorvel
