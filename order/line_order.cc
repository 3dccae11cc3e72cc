// The sort of a block's lines: by the comparison, or, for a large block, by
// prefixes of their keys, in groups, on several threads.
#include "order/line_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <type_traits>

#include "env/large_array.h"
#include "env/parallel.h"
#include "order/ascii_collation.h"
#include "order/icu_ascii_collation.h"
#include "order/icu_collation.h"
#include "order/latin1_collation.h"
#include "pascal/ascii_text.h"
#include "pascal/large_unit.h"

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

  // `prefix` holds 96 bits.
  static PrefixItem Of(Uint128 prefix, std::uint64_t index) {
    return {(prefix << 32) | static_cast<std::uint32_t>(index)};
  }
  std::uint32_t index() const { return static_cast<std::uint32_t>(key); }
  Uint128 prefix() const { return key >> 32; }
  // True when the prefix holds all the weights it can, so more may follow.
  bool full() const { return (prefix() & 0xff) != 0; }
  bool operator<(const PrefixItem& other) const { return key < other.key; }
};
static_assert(sizeof(PrefixItem) == 16);

// A line's 96-bit prefix as one number, ordered as the prefixes are.
Uint128 Packed(KeyPrefix prefix) { return (Uint128{prefix.high} << 32) | prefix.low; }

// What every line of a block shares: its leading bytes, and whether all of
// them are ASCII.
struct Survey {
  size_t lead;
  bool ascii;
};

Survey SurveyLines(LineSpan lines) {
  const std::string_view front = lines[0];
  std::atomic<size_t> shared{front.size()};
  std::atomic<bool> ascii{true};
  ForPieces(lines.size(), [&](size_t begin, size_t end) {
    size_t lead = shared.load(std::memory_order_relaxed);
    bool all = true;
    for (size_t i = begin; i < end; ++i) {
      const std::string_view line = lines[i];
      all = all && IsAscii(line);
      size_t k = 0;
      while (k < lead && k < line.size() && line[k] == front[k]) ++k;
      lead = k;
    }
    size_t seen = shared.load(std::memory_order_relaxed);
    while (lead < seen && !shared.compare_exchange_weak(seen, lead, std::memory_order_relaxed)) {
    }
    if (!all) ascii.store(false, std::memory_order_relaxed);
  });
  return {shared.load(), ascii.load()};
}

// Calls refine(begin, end) on pieces that together cover the sorted items,
// each made of whole runs of equal prefixes, on several threads when there
// are many items.
template <typename Refine>
void ForRuns(std::span<PrefixItem> items, const Refine& refine) {
  PrefixItem* const first = items.data();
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

// Lines scattered in memory are read this many at a time (LineSpan::Fetch).
constexpr size_t kFetchBatch = 32;

// Refinements past this many prefixes leave the rest to the full comparison.
constexpr size_t kMaxRefinements = 4;

// Items in [begin, end) are ordered by their prefixes taken after `depth`
// earlier prefixes, all equal, then by index. Orders each run of equal
// prefixes by the prefix that follows, `keys.Prefix(line, depth)`, until
// the keys run out; then `keys.Settle(run, run_end)` orders the rest.
template <typename Keys>
void Refine(PrefixItem* begin, PrefixItem* end, size_t depth, Keys& keys) {
  for (PrefixItem* run = begin; run != end;) {
    PrefixItem* run_end = run + 1;
    while (run_end != end && run_end->prefix() == run->prefix()) ++run_end;
    if (run_end - run >= 2) {
      // The prefix is full when its last byte is there.
      if (run->full() && depth < kMaxRefinements) {
        // The lines lie scattered in memory: read in batches.
        std::string_view batch[kFetchBatch];
        for (PrefixItem* item = run; item < run_end; item += kFetchBatch) {
          const auto count = std::min<size_t>(kFetchBatch, static_cast<size_t>(run_end - item));
          keys.lines().Fetch(
              count, [item](size_t j) { return item[j].index(); }, batch);
          for (size_t j = 0; j < count; ++j) {
            item[j] = PrefixItem::Of(keys.Prefix(batch[j], depth + 1), item[j].index());
          }
        }
        boost::sort::pdqsort_branchless(run, run_end);
        Refine(run, run_end, depth + 1, keys);
      } else {
        keys.Settle(run, run_end);
      }
    }
    run = run_end;
  }
}

// The keys of the ASCII comparison: primary weights after the lead that
// every line shares (they weigh the same in every line), then CompareAscii.
class AsciiKeys {
 public:
  AsciiKeys(LineSpan lines, size_t lead) : lines_(lines), lead_(lead) {}
  // GroupPrefix costs little: found again rather than kept.
  static constexpr bool kCheapGroups = true;

  // The prefix of `line` after `depth` prefixes.
  Uint128 Prefix(std::string_view line, size_t depth) const {
    line = line.substr(lead_);
    return Packed(PrefixOf(depth == 0 ? line : SkipWeights(line, kAsciiPrefixWeights * depth)));
  }
  // What groups of lines are split by: the prefix.
  Uint128 GroupPrefix(std::string_view line) const { return Prefix(line, 0); }
  LineSpan lines() const { return lines_; }
  // Orders a run of equal prefixes by the whole comparison, then by index.
  void Settle(PrefixItem* run, PrefixItem* run_end) const {
    std::sort(run, run_end, [&](const PrefixItem& a, const PrefixItem& b) {
      int d = CompareAscii(lines_[a.index()], lines_[b.index()]);
      return d != 0 ? d < 0 : a.index() < b.index();
    });
  }

 private:
  LineSpan lines_;
  size_t lead_;
};

// The keys of the comparison of ASCII and Latin-1 letters: primary weights
// after the blanks that every line starts with, then CompareLatin1.
class Latin1Keys {
 public:
  Latin1Keys(LineSpan lines, size_t lead, TextEncoding encoding)
      : lines_(lines), lead_(lead), encoding_(encoding) {}
  static constexpr bool kCheapGroups = true;

  // The prefix of `line` after `depth` prefixes.
  Uint128 Prefix(std::string_view line, size_t depth) const {
    return Packed(Latin1PrefixOf(line.substr(lead_), encoding_, kAsciiPrefixWeights * depth));
  }
  Uint128 GroupPrefix(std::string_view line) const { return Prefix(line, 0); }
  LineSpan lines() const { return lines_; }
  // Orders a run of equal prefixes by CompareLatin1, then by index.
  void Settle(PrefixItem* run, PrefixItem* run_end) const {
    std::sort(run, run_end, [&](const PrefixItem& a, const PrefixItem& b) {
      int d = CompareLatin1(lines_[a.index()], lines_[b.index()], encoding_);
      return d != 0 ? d < 0 : a.index() < b.index();
    });
  }

 private:
  LineSpan lines_;
  size_t lead_;
  TextEncoding encoding_;
};

// True when every line is made of ASCII and Latin-1 letters (IsLatin1Letters).
bool AllLatin1Letters(LineSpan lines, TextEncoding encoding) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsLatin1Letters(lines[i], encoding)) return false;
  }
  return true;
}

// The number of leading blanks (spaces and TABs) of `lead` shared bytes of
// `front`. Blanks neither contract nor combine with what follows them, so
// they add the same collation elements to every line and can be skipped.
size_t SharedBlanks(std::string_view front, size_t lead) {
  size_t k = 0;
  while (k < lead && (front[k] == ' ' || front[k] == '\t')) ++k;
  return k;
}

// Groups of lines are split by this many bytes of their ICU keys.
constexpr size_t kGroupKeyBytes = 8;

// The keys of ICU collation: the first bytes of each line's key settle most
// places; only lines whose first bytes tie get whole keys, each computed
// once, in one arena per run of ties. ASCII lines get theirs from `ascii`,
// where there is one. One IcuKeys serves one thread.
class IcuKeys {
 public:
  IcuKeys(LineSpan lines, size_t lead, const IcuCollator& collator, TextEncoding encoding,
          const IcuAsciiKeys* ascii)
      : lines_(lines), lead_(lead), collator_(collator), encoding_(encoding), ascii_(ascii) {}
  // GroupPrefix may go through ICU: kept rather than found again.
  static constexpr bool kCheapGroups = false;

  // The prefix of `line` after `depth` prefixes.
  Uint128 Prefix(std::string_view line, size_t depth) const {
    return KeyBytes(line.substr(lead_), kKeyPrefixBytes * depth, kKeyPrefixBytes);
  }
  // What groups of lines are split by: the first bytes of the prefix,
  // fewer than Prefix computes, which orders them alike.
  Uint128 GroupPrefix(std::string_view line) const {
    return KeyBytes(line.substr(lead_), 0, kGroupKeyBytes);
  }
  LineSpan lines() const { return lines_; }
  // Orders a run of equal prefixes by whole keys, then by index.
  void Settle(PrefixItem* run, PrefixItem* run_end) {
    const auto count = static_cast<std::uint32_t>(run_end - run);
    arena_.clear();
    ends_.assign(1, 0);
    for (PrefixItem* item = run; item != run_end; ++item) {
      const std::string_view line = lines_[item->index()].substr(lead_);
      if (ascii_ != nullptr && IsAscii(line)) {
        ascii_->AppendKey(line, &arena_);
      } else {
        collator_.AppendKey(line, encoding_, &arena_);
      }
      ends_.push_back(arena_.size());
    }
    auto key = [&](std::uint32_t k) {
      return std::string_view(arena_.data() + ends_[k], ends_[k + 1] - ends_[k]);
    };
    // Ties are in index order already, so a stable sort keeps them so.
    order_.resize(count);
    for (std::uint32_t k = 0; k < count; ++k) order_[k] = k;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    sorted_.resize(count);
    for (std::uint32_t k = 0; k < count; ++k) sorted_[k] = run[order_[k]];
    std::copy(sorted_.begin(), sorted_.end(), run);
  }

 private:
  // `count` bytes of the key of `line` after its first `skip`, packed.
  Uint128 KeyBytes(std::string_view line, size_t skip, size_t count) const {
    if (ascii_ != nullptr && IsAscii(line)) return Packed(ascii_->PrefixOf(line, skip, count));
    return Packed(collator_.PrefixOf(line, encoding_, skip, count));
  }

  LineSpan lines_;
  size_t lead_;
  const IcuCollator& collator_;
  TextEncoding encoding_;
  const IcuAsciiKeys* ascii_;  // null: every line's key from ICU
  std::string arena_;
  std::vector<size_t> ends_;
  std::vector<std::uint32_t> order_;
  std::vector<PrefixItem> sorted_;
};

// Lines per group, about, when a large block is sorted in groups: few, as
// each thread holds a group's items (16 bytes a line) while it sorts it.
constexpr size_t kGroupLines = 1024;
// Blocks of fewer lines are sorted as one group.
constexpr size_t kGroupedLines = 16384;
// Such a block's work all stays on the calling thread, so it may use that
// thread's collator, not a copy for each thread (LineOrder::Order).
static_assert(kGroupedLines <= parallel::kParallelItems);
// Groups of this many lines or more (lines that share their prefix) are
// sorted one after another, each on several threads.
constexpr size_t kLargeGroup = 16384;
// Stands for lines' groups not kept but found again (see SortInGroups).
struct FoundAgain {};

// Sorts the lines order[begin..end) stand for, whose prefixes no line
// outside them has between theirs, by their keys, writing their indexes
// back in order; `items` has room for end - begin. Keys come from
// make_keys(), one for each piece of work.
template <typename MakeKeys>
void SortGroup(IndexArray& order, size_t begin, size_t end, PrefixItem* items,
               const MakeKeys& make_keys) {
  const size_t count = end - begin;
  ForPieces(count, [&](size_t first, size_t last) {
    auto keys = make_keys();
    // The group's lines lie scattered in memory: read in batches.
    std::string_view batch[kFetchBatch];
    for (size_t j = first; j < last; j += kFetchBatch) {
      const size_t n = std::min(kFetchBatch, last - j);
      auto line_at = [&](size_t k) { return static_cast<size_t>(order[begin + j + k]); };
      keys.lines().Fetch(n, line_at, batch);
      for (size_t k = 0; k < n; ++k)
        items[j + k] = PrefixItem::Of(keys.Prefix(batch[k], 0), line_at(k));
    }
  });
  // Prefixes settle most places without touching the lines; runs of equal
  // prefixes are then ordered by the keys that follow. The index as last
  // key makes the sort stable.
  parallel::Sort(items, items + count);
  ForRuns(std::span(items, count), [&](PrefixItem* first, PrefixItem* last) {
    auto keys = make_keys();
    Refine(first, last, 0, keys);
  });
  ForPieces(count, [&](size_t first, size_t last) {
    for (size_t j = first; j < last; ++j) order.Set(begin + j, items[j].index());
  });
}

// Sets order to the indexes of `count` lines (at most UINT32_MAX) in
// ascending order by their keys. A large block is split into groups by
// sampled values of keys.GroupPrefix, which orders lines as their prefixes
// do (so lines with equal prefixes share a group), so that each group's items (16 bytes a line)
// need memory only while that group is sorted: the lines' group numbers are found first, their
// indexes put into `order` group by group, and then each group is sorted, several at a time.
template <typename MakeKeys>
void SortInGroups(size_t count, IndexArray& order, const MakeKeys& make_keys) {
  if (count < kGroupedLines) {
    for (size_t i = 0; i < count; ++i) order.Set(i, i);
    std::vector<PrefixItem> items(count);
    SortGroup(order, 0, count, items.data(), make_keys);
    return;
  }
  // Splitters: evenly spread prefixes of a sorted sample, each once.
  constexpr bool kCheap = decltype(make_keys())::kCheapGroups;
  const size_t wanted = std::min<size_t>(count / kGroupLines, UINT16_MAX);
  const size_t samples = std::min(count, wanted * 16);
  std::vector<Uint128> sample(samples);
  ForPieces(samples, [&](size_t first, size_t last) {
    auto keys = make_keys();
    for (size_t s = first; s < last; ++s) {
      sample[s] = keys.GroupPrefix(keys.lines()[s * (count / samples)]);
    }
  });
  std::sort(sample.begin(), sample.end());
  std::vector<Uint128> splitters;
  for (size_t g = 1; g < wanted; ++g) {
    const Uint128 at = sample[g * samples / wanted];
    if (splitters.empty() || splitters.back() < at) splitters.push_back(at);
  }
  const size_t groups = splitters.size() + 1;
  // The number of splitters not above `prefix`: those below its first 16
  // bits (of 96) from a table, then those that share them, found without
  // branches: the prefixes come in no order, so branches would be
  // mispredicted half the time.
  const auto top = [](Uint128 prefix) { return static_cast<size_t>(prefix >> 80) & 0xffff; };
  std::vector<std::uint16_t> below(0x10000 + 1);
  for (size_t t = 0, s = 0; t < below.size(); ++t) {
    while (s < splitters.size() && top(splitters[s]) < t) ++s;
    below[t] = static_cast<std::uint16_t>(s);
  }
  auto group_of = [&](Uint128 prefix) {
    const size_t t = top(prefix);
    const Uint128* base = splitters.data() + below[t];
    size_t n = below[t + 1] - below[t];
    if (n == 0) return static_cast<size_t>(below[t]);
    for (; n > 1; n -= n / 2) base = base[n / 2] <= prefix ? base + n / 2 : base;
    return static_cast<size_t>(base - splitters.data()) + (*base <= prefix ? 1 : 0);
  };

  // Each line's group, and how many lines of each group each piece holds.
  // Where group prefixes are cheap (ASCII), each line's group is found
  // again to place it; otherwise it is kept, a byte or two a line.
  const size_t pieces = std::min(count / parallel::kGrain + 1, 2 * parallel::Workers());
  auto piece_begin = [&](size_t p) { return count * p / pieces; };
  std::vector<size_t> at(pieces * groups, 0);
  auto place = [&]<typename Group>(Group) {
    constexpr bool kept = !std::is_same_v<Group, FoundAgain>;
    LargeArray<std::conditional_t<kept, Group, char>> group(kept ? count : 0);
    parallel::RunEach(pieces, [&](size_t p) {
      auto keys = make_keys();
      size_t* counts = &at[p * groups];
      for (size_t i = piece_begin(p); i < piece_begin(p + 1); ++i) {
        const size_t g = group_of(keys.GroupPrefix(keys.lines()[i]));
        if constexpr (kept) group[i] = static_cast<Group>(g);
        ++counts[g];
      }
    });
    // Where each piece puts its lines of each group: group by group, and
    // within a group piece by piece, so each group keeps its lines' order.
    std::vector<size_t> group_begin(groups + 1, 0);
    size_t next = 0;
    for (size_t g = 0; g < groups; ++g) {
      group_begin[g] = next;
      for (size_t p = 0; p < pieces; ++p) next += std::exchange(at[p * groups + g], next);
    }
    group_begin[groups] = count;
    parallel::RunEach(pieces, [&](size_t p) {
      size_t* places = &at[p * groups];
      if constexpr (kept) {
        for (size_t i = piece_begin(p); i < piece_begin(p + 1); ++i) {
          order.Set(places[group[i]]++, i);
        }
      } else {
        auto keys = make_keys();
        for (size_t i = piece_begin(p); i < piece_begin(p + 1); ++i) {
          order.Set(places[group_of(keys.GroupPrefix(keys.lines()[i]))]++, i);
        }
      }
    });
    at = std::move(group_begin);
  };
  if (kCheap) {
    place(FoundAgain{});
  } else if (groups <= UINT8_MAX + 1) {
    place(std::uint8_t{});
  } else {
    place(std::uint16_t{});
  }

  // Small groups each on one thread, several at a time; large ones after.
  parallel::PerThread<std::vector<PrefixItem>> room;
  parallel::RunEach(groups, [&](size_t g) {
    const size_t size = at[g + 1] - at[g];
    if (size < 2 || size >= kLargeGroup) return;
    std::vector<PrefixItem>& items = room.Local([] { return std::vector<PrefixItem>(); });
    if (items.size() < size) {
      // Grown to fit, no more: what a thread holds is its largest group's.
      items = std::vector<PrefixItem>();
      items.resize(size);
    }
    SortGroup(order, at[g], at[g + 1], items.data(), make_keys);
  });
  for (size_t g = 0; g < groups; ++g) {
    const size_t size = at[g + 1] - at[g];
    if (size < kLargeGroup) continue;
    LargeArray<PrefixItem> items(size);
    SortGroup(order, at[g], at[g + 1], items.data(), make_keys);
  }
}

}  // namespace

void LineOrder::Order(LineSpan lines, IndexArray& order) const {
  const size_t count = lines.size();
  // Past UINT32_MAX lines the packed items cannot index them: the plain way.
  if (!TakesLargePath(count) || count > UINT32_MAX) {
    OrderPlainly(lines, order);
    return;
  }
  if (count < 2) {
    for (size_t i = 0; i < count; ++i) order.Set(i, i);
    return;
  }
  const Survey survey = SurveyLines(lines);
  if (!natural_ && survey.ascii) {
    const AsciiKeys keys(lines, survey.lead);
    SortInGroups(count, order, [&] { return keys; });
    return;
  }
  if (!natural_ && AllLatin1Letters(lines, encoding_)) {
    const Latin1Keys keys(lines, SharedBlanks(lines[0], survey.lead), encoding_);
    SortInGroups(count, order, [&] { return keys; });
    return;
  }
  const size_t lead = SharedBlanks(lines[0], survey.lead);
  const IcuCollator& collator = IcuCollator::Get(natural_);
  // Each thread gets a copy of the collator: ICU's collators are not to be
  // shared between threads.
  parallel::PerThread<std::unique_ptr<IcuCollator>> copies;
  const TextEncoding encoding = encoding_;
  const IcuAsciiKeys* const ascii = natural_ ? nullptr : IcuAsciiKeys::Plain();
  SortInGroups(count, order, [&] {
    const IcuCollator& here =
        count < kGroupedLines ? collator : *copies.Local([&] { return collator.Clone(); });
    return IcuKeys(lines, lead, here, encoding, ascii);
  });
}

void LineOrder::OrderPlainly(LineSpan lines, IndexArray& order) const {
  std::vector<size_t> indexes(lines.size());
  std::iota(indexes.begin(), indexes.end(), size_t{0});
  std::stable_sort(indexes.begin(), indexes.end(),
                   [&](size_t a, size_t b) { return Compare(lines[a], lines[b]) < 0; });
  for (size_t i = 0; i < indexes.size(); ++i) order.Set(i, indexes[i]);
}

int LineOrder::Compare(std::string_view a, std::string_view b) const {
  if (!natural_ && IsAscii(a) && IsAscii(b)) return CompareAscii(a, b);
  if (!natural_ && IsLatin1Letters(a, encoding_) && IsLatin1Letters(b, encoding_)) {
    return CompareLatin1(a, b, encoding_);
  }
  const IcuCollator& collator = IcuCollator::Get(natural_);
  std::string ka, kb;
  collator.AppendKey(a, encoding_, &ka);
  collator.AppendKey(b, encoding_, &kb);
  return ka.compare(kb);
}

}  // namespace quorvel
