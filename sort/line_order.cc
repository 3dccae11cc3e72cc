#include "line_order.h"

#include <algorithm>
#include <array>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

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

__extension__ typedef unsigned __int128 Uint128;

// A line's place in the sort by the ASCII comparison: its first primary
// weights (the prefix), which settle most comparisons, and its index, packed
// into one number that orders by prefix, then index. As plain numbers they
// sort without branches.
struct AsciiItem {
  Uint128 key;

  static AsciiItem Of(AsciiPrefix prefix, std::uint32_t index) {
    return {(Uint128{prefix.high} << 64) | (Uint128{prefix.low} << 32) | index};
  }
  std::uint32_t index() const { return static_cast<std::uint32_t>(key); }
  Uint128 prefix() const { return key >> 32; }
  // True when the prefix holds all the weights it can, so more may follow.
  bool full() const { return (prefix() & 0xff) != 0; }
  bool operator<(const AsciiItem& other) const { return key < other.key; }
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

// True for the bytes that carry a primary weight, as PrefixOf weighs them.
const std::array<bool, 128>& WeightedBytes() {
  static const std::array<bool, 128> weighted = [] {
    std::array<bool, 128> w{};
    for (size_t c = 0; c < w.size(); ++c) {
      char byte = static_cast<char>(c);
      w[c] = PrefixOf(std::string_view(&byte, 1)).high != 0;
    }
    return w;
  }();
  return weighted;
}

// The line after its first `weights` primary weights.
std::string_view SkipWeights(std::string_view line, size_t weights) {
  const std::array<bool, 128>& weighted = WeightedBytes();
  size_t k = 0;
  for (; k < line.size() && weights > 0; ++k) {
    if (weighted[static_cast<unsigned char>(line[k])]) --weights;
  }
  return line.substr(k);
}

// Refinements past this many prefixes leave the rest to CompareAscii.
constexpr size_t kMaxRefinements = 4;

// Items in [begin, end) are ordered by their prefixes of weights taken after
// `depth` earlier prefixes, all equal, then by index. Orders each run of
// equal prefixes by the weights that follow, until the lines' weights run
// out; then by CompareAscii, which settles the rest.
void Refine(const std::vector<std::string_view>& lines, size_t lead, AsciiItem* begin,
            AsciiItem* end, size_t depth) {
  auto same = [](const AsciiItem& a, const AsciiItem& b) { return a.prefix() == b.prefix(); };
  for (AsciiItem* run = begin; run != end;) {
    AsciiItem* run_end = run + 1;
    while (run_end != end && same(*run, *run_end)) ++run_end;
    if (run_end - run >= 2) {
      // The prefix is full when its last weight is there.
      if (run->full() && depth < kMaxRefinements) {
        for (AsciiItem* item = run; item != run_end; ++item) {
          // The lines lie scattered in memory: ask for them ahead.
          if (end - item > 16) __builtin_prefetch(&lines[item[16].index()]);
          if (end - item > 8) __builtin_prefetch(lines[item[8].index()].data());
          std::string_view rest =
              SkipWeights(lines[item->index()].substr(lead), kAsciiPrefixWeights * (depth + 1));
          *item = AsciiItem::Of(PrefixOf(rest), item->index());
        }
        boost::sort::pdqsort_branchless(run, run_end);
        Refine(lines, lead, run, run_end, depth + 1);
      } else {
        std::sort(run, run_end, [&](const AsciiItem& a, const AsciiItem& b) {
          int d = CompareAscii(lines[a.index()], lines[b.index()]);
          return d != 0 ? d < 0 : a.index() < b.index();
        });
      }
    }
    run = run_end;
  }
}

void SortAscii(std::vector<std::string_view>& lines) {
  // Bytes every line shares weigh the same in every line, so the cached
  // weights start after them (mostly the indentation).
  const size_t lead = SharedLead(lines);
  std::vector<AsciiItem> items(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    items[i] = AsciiItem::Of(PrefixOf(lines[i].substr(lead)), static_cast<std::uint32_t>(i));
  }
  // Prefixes settle most places without touching the lines; runs of equal
  // prefixes are then ordered by the weights that follow. The index as last
  // key makes the sort stable.
  boost::sort::pdqsort_branchless(items.begin(), items.end());
  Refine(lines, lead, items.data(), items.data() + items.size(), 0);
  // Each item's storage takes the line it stands for, so the lines are put
  // in order by independent reads rather than by chasing a permutation.
  static_assert(sizeof(AsciiItem) == sizeof(std::string_view));
  static_assert(std::is_trivially_copyable_v<std::string_view>);
  for (AsciiItem& item : items) {
    std::string_view line = lines[item.index()];
    std::memcpy(static_cast<void*>(&item), &line, sizeof line);
  }
  std::memcpy(static_cast<void*>(lines.data()), items.data(), items.size() * sizeof(AsciiItem));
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
