#include "line_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "ascii_collation.h"
#include "icu_collation.h"
#include "large_array.h"
#include "parallel.h"

namespace quorvel {
namespace {

using parallel::ForPieces;

__extension__ typedef unsigned __int128 Uint128;

// A line's place in the sort: the first 12 bytes of its key (the prefix:
// primary weights for the ASCII comparison, collation key bytes for ICU),
// which settle most comparisons, and its index, packed into one number that
// orders by prefix, then index. As plain numbers they sort without branches.
struct PrefixItem {
  Uint128 key;

  static PrefixItem Of(std::uint64_t high, std::uint32_t low, std::uint32_t index) {
    return {(Uint128{high} << 64) | (Uint128{low} << 32) | index};
  }
  static PrefixItem Of(AsciiPrefix prefix, std::uint32_t index) {
    return Of(prefix.high, prefix.low, index);
  }
  static PrefixItem Of(KeyPrefix prefix, std::uint32_t index) {
    return Of(prefix.high, prefix.low, index);
  }
  std::uint32_t index() const { return static_cast<std::uint32_t>(key); }
  Uint128 prefix() const { return key >> 32; }
  // True when the prefix holds all the weights it can, so more may follow.
  bool full() const { return (prefix() & 0xff) != 0; }
  bool operator<(const PrefixItem& other) const { return key < other.key; }
};
static_assert(sizeof(PrefixItem) == 16);

// The number of leading bytes that every line has in common.
size_t SharedLead(std::span<const std::string_view> lines) {
  const std::string_view front = lines.front();
  std::atomic<size_t> shared{front.size()};
  ForPieces(lines.size(), [&](size_t begin, size_t end) {
    size_t lead = shared.load(std::memory_order_relaxed);
    for (size_t i = begin; i < end; ++i) {
      const std::string_view line = lines[i];
      size_t k = 0;
      while (k < lead && k < line.size() && line[k] == front[k]) ++k;
      lead = k;
    }
    size_t seen = shared.load(std::memory_order_relaxed);
    while (lead < seen && !shared.compare_exchange_weak(seen, lead, std::memory_order_relaxed)) {
    }
  });
  return shared.load();
}

// Calls refine(begin, end) on pieces that together cover the sorted items,
// each made of whole runs of equal prefixes, on several threads when there
// are many items.
template <typename Item, typename Refine>
void ForRuns(std::span<Item> items, const Refine& refine) {
  Item* const first = items.data();
  const size_t count = items.size();
  // Cut about every kGrain items, moved on to where a run starts.
  std::vector<size_t> cuts = {0};
  for (size_t at = parallel::kGrain; at < count; at += parallel::kGrain) {
    size_t cut = std::max(at, cuts.back());
    while (cut < count && first[cut].prefix() == first[cut - 1].prefix()) ++cut;
    if (cut < count && cut > cuts.back()) cuts.push_back(cut);
  }
  cuts.push_back(count);
  parallel::ForEach(cuts.size() - 1, count,
                    [&](size_t k) { refine(first + cuts[k], first + cuts[k + 1]); });
}

// Writes to out[k] the line that the k-th sorted item stands for, for every
// k: independent reads rather than a permutation chased. `out` may be the
// items' own memory, as each item is read before its place is written.
template <typename Item>
void Gather(std::span<const std::string_view> lines, std::span<Item> items, std::string_view* out) {
  static_assert(sizeof(Item) == sizeof(std::string_view));
  static_assert(std::is_trivially_copyable_v<std::string_view>);
  ForPieces(items.size(), [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      const std::string_view line = lines[items[k].index()];
      std::memcpy(static_cast<void*>(out + k), &line, sizeof line);
    }
  });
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

// Refinements past this many prefixes leave the rest to the full comparison.
constexpr size_t kMaxRefinements = 4;

// Items in [begin, end) are ordered by their prefixes taken after `depth`
// earlier prefixes, all equal, then by index. Orders each run of equal
// prefixes by the prefix that follows, `rekey(item, end, depth)`, until the
// keys run out; then `settle(run, run_end)` orders the rest.
template <typename Rekey, typename Settle>
void Refine(PrefixItem* begin, PrefixItem* end, size_t depth, const Rekey& rekey,
            const Settle& settle) {
  for (PrefixItem* run = begin; run != end;) {
    PrefixItem* run_end = run + 1;
    while (run_end != end && run_end->prefix() == run->prefix()) ++run_end;
    if (run_end - run >= 2) {
      // The prefix is full when its last byte is there.
      if (run->full() && depth < kMaxRefinements) {
        for (PrefixItem* item = run; item != run_end; ++item) {
          *item = PrefixItem::Of(rekey(item, end, depth + 1), item->index());
        }
        boost::sort::pdqsort_branchless(run, run_end);
        Refine(run, run_end, depth + 1, rekey, settle);
      } else {
        settle(run, run_end);
      }
    }
    run = run_end;
  }
}

// Sorts items for lines by the ASCII comparison and returns true, or
// returns false when a line is not made of ASCII bytes only.
bool SortAscii(std::span<const std::string_view> lines, std::span<PrefixItem> items) {
  // Bytes every line shares weigh the same in every line, so the cached
  // weights start after them (mostly the indentation).
  const size_t lead = SharedLead(lines);
  std::atomic<bool> ascii{true};
  ForPieces(lines.size(), [&](size_t begin, size_t end) {
    bool all = true;
    for (size_t i = begin; i < end; ++i) {
      all = all && IsAscii(lines[i]);
      items[i] = PrefixItem::Of(PrefixOf(lines[i].substr(lead)), static_cast<std::uint32_t>(i));
    }
    if (!all) ascii.store(false, std::memory_order_relaxed);
  });
  if (!ascii.load()) return false;
  // Prefixes settle most places without touching the lines; runs of equal
  // prefixes are then ordered by the weights that follow. The index as last
  // key makes the sort stable.
  parallel::Sort(items.begin(), items.end());
  auto rekey = [&](const PrefixItem* item, const PrefixItem* end, size_t depth) {
    // The lines lie scattered in memory: ask for them ahead.
    if (end - item > 16) __builtin_prefetch(&lines[item[16].index()]);
    if (end - item > 8) __builtin_prefetch(lines[item[8].index()].data());
    return PrefixOf(SkipWeights(lines[item->index()].substr(lead), kAsciiPrefixWeights * depth));
  };
  auto settle = [&](PrefixItem* run, PrefixItem* run_end) {
    std::sort(run, run_end, [&](const PrefixItem& a, const PrefixItem& b) {
      int d = CompareAscii(lines[a.index()], lines[b.index()]);
      return d != 0 ? d < 0 : a.index() < b.index();
    });
  };
  ForRuns(items, [&](PrefixItem* begin, PrefixItem* end) { Refine(begin, end, 0, rekey, settle); });
  return true;
}

// The number of leading blanks (spaces and TABs) that every line has in
// common. Blanks neither contract nor combine with what follows them, so
// they add the same collation elements to every line and can be skipped.
size_t SharedBlanks(std::span<const std::string_view> lines) {
  const size_t lead = SharedLead(lines);
  const std::string_view front = lines.front();
  size_t k = 0;
  while (k < lead && (front[k] == ' ' || front[k] == '\t')) ++k;
  return k;
}

// Sorts items for lines by ICU collation keys: the first bytes of each
// line's key settle most places; only lines whose first bytes tie get whole
// keys, each computed once, in one arena per run of ties.
void SortByKeys(std::span<const std::string_view> lines, std::span<PrefixItem> items,
                const IcuCollator& collator, TextEncoding encoding) {
  const size_t lead = SharedBlanks(lines);
  // Each thread gets a copy of the collator: ICU's collators are not to be
  // shared between threads.
  parallel::PerThread<std::unique_ptr<IcuCollator>> copies;
  auto collator_here = [&]() -> const IcuCollator& {
    if (lines.size() < parallel::kParallelItems) return collator;
    return *copies.Local([&] { return collator.Clone(); });
  };
  ForPieces(lines.size(), [&](size_t begin, size_t end) {
    const IcuCollator& here = collator_here();
    for (size_t i = begin; i < end; ++i) {
      items[i] = PrefixItem::Of(here.PrefixOf(lines[i].substr(lead), encoding),
                                static_cast<std::uint32_t>(i));
    }
  });
  parallel::Sort(items.begin(), items.end());
  ForRuns(items, [&](PrefixItem* begin, PrefixItem* end) {
    const IcuCollator& here = collator_here();
    auto rekey = [&](const PrefixItem* item, const PrefixItem*, size_t depth) {
      return here.PrefixOf(lines[item->index()].substr(lead), encoding, kKeyPrefixBytes * depth);
    };
    std::string arena;
    std::vector<size_t> ends;
    std::vector<std::uint32_t> order;
    std::vector<PrefixItem> sorted;
    // Whole keys, each computed once, for the runs that still tie.
    auto settle = [&](PrefixItem* run, PrefixItem* run_end) {
      const auto count = static_cast<std::uint32_t>(run_end - run);
      arena.clear();
      ends.assign(1, 0);
      for (PrefixItem* item = run; item != run_end; ++item) {
        here.AppendKey(lines[item->index()].substr(lead), encoding, &arena);
        ends.push_back(arena.size());
      }
      auto key = [&](std::uint32_t k) {
        return std::string_view(arena.data() + ends[k], ends[k + 1] - ends[k]);
      };
      // Ties are in index order already, so a stable sort keeps them so.
      order.resize(count);
      for (std::uint32_t k = 0; k < count; ++k) order[k] = k;
      std::stable_sort(order.begin(), order.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
      sorted.resize(count);
      for (std::uint32_t k = 0; k < count; ++k) sorted[k] = run[order[k]];
      std::copy(sorted.begin(), sorted.end(), run);
    };
    Refine(begin, end, 0, rekey, settle);
  });
}

}  // namespace

void LineOrder::Sort(std::vector<std::string_view>& lines) const {
  if (lines.size() < 2) return;
  const std::vector<std::string_view> as_given(lines);
  SortInto(as_given, lines);
}

void LineOrder::SortInto(std::span<const std::string_view> lines,
                         std::span<std::string_view> sorted) const {
  if (lines.size() < 2 || lines.size() > UINT32_MAX) {
    std::copy(lines.begin(), lines.end(), sorted.begin());
  }
  if (lines.size() < 2) return;
  if (lines.size() > UINT32_MAX) {
    // Beyond what the packed items can index.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](std::string_view a, std::string_view b) { return Compare(a, b) < 0; });
    return;
  }
  // The items take the memory of the lines they become, where it is aligned
  // for them, so that no more memory as large is needed.
  static_assert(sizeof(PrefixItem) == sizeof(std::string_view));
  std::optional<LargeArray<PrefixItem>> apart;
  PrefixItem* storage = reinterpret_cast<PrefixItem*>(sorted.data());
  if (reinterpret_cast<std::uintptr_t>(storage) % alignof(PrefixItem) != 0) {
    apart.emplace(lines.size());
    storage = apart->data();
  }
  const std::span<PrefixItem> items(storage, lines.size());
  try {
    if (natural_ || !SortAscii(lines, items)) {
      SortByKeys(lines, items, IcuCollator::Get(natural_), encoding_);
    }
  } catch (...) {
    std::copy(lines.begin(), lines.end(), sorted.begin());
    throw;
  }
  Gather(lines, items, sorted.data());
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
