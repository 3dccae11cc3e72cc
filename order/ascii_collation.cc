// The comparison of ASCII lines without ICU, in the tailored order.
#include "order/ascii_collation.h"

#include <array>
#include <cstring>

#include "order/collation_tailoring.h"

namespace quorvel {
namespace {

struct Weights {
  std::array<std::uint8_t, 256> primary{};    // 0: none
  std::array<std::uint8_t, 256> secondary{};  // 0: none (NUL)
};

constexpr Weights MakeWeights() {
  Weights w;
  std::uint8_t next = 1;
  // Space, then the tailored whitespace and punctuation, in this order.
  for (char c : kTailoredOrder) w.primary[static_cast<unsigned char>(c)] = next++;
  for (char c = '0'; c <= '9'; ++c) w.primary[static_cast<unsigned char>(c)] = next++;
  for (char c = 'a'; c <= 'z'; ++c) {
    w.primary[static_cast<unsigned char>(c)] = next;
    w.primary[static_cast<unsigned char>(c - 'a' + 'A')] = next++;
  }
  // Everything with a primary weight has the common secondary weight; the
  // ignorables follow it, in the order of the tailoring.
  for (int c = 0; c < 128; ++c) {
    if (w.primary[c] != 0) w.secondary[c] = 1;
  }
  std::uint8_t second = 2;
  for (char16_t c : kSecondaryOnly) {
    if (c < 0x80) w.secondary[c] = second++;
  }
  return w;
}

constexpr Weights kWeights = MakeWeights();

// Compares the sequences of non-zero weights that `table` gives a and b.
int CompareLevel(std::string_view a, std::string_view b,
                 const std::array<std::uint8_t, 256>& table) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && table[static_cast<unsigned char>(a[i])] == 0) ++i;
    while (j < b.size() && table[static_cast<unsigned char>(b[j])] == 0) ++j;
    if (i == a.size() || j == b.size()) return (i < a.size()) - (j < b.size());
    int d = table[static_cast<unsigned char>(a[i])] - table[static_cast<unsigned char>(b[j])];
    if (d != 0) return d;
    ++i;
    ++j;
  }
}

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t k = 0; k < n; ++k) {
    int d =
        FoldAscii(static_cast<unsigned char>(a[k])) - FoldAscii(static_cast<unsigned char>(b[k]));
    if (d != 0) return d;
  }
  return (a.size() > n) - (b.size() > n);
}

// The number of leading bytes a and b have in common.
size_t CommonPrefixLength(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t k = 0;
  // Eight bytes at a time, then the rest.
  for (; k + 8 <= n; k += 8) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, a.data() + k, 8);
    std::memcpy(&wb, b.data() + k, 8);
    if (wa != wb) break;
  }
  while (k < n && a[k] == b[k]) ++k;
  return k;
}

}  // namespace

int CompareAscii(std::string_view a, std::string_view b) {
  // Equal leading bytes weigh the same at every level; compare from the
  // first byte that differs.
  size_t same = CommonPrefixLength(a, b);
  a.remove_prefix(same);
  b.remove_prefix(same);
  if (int d = CompareLevel(a, b, kWeights.primary)) return d;
  if (int d = CompareLevel(a, b, kWeights.secondary)) return d;
  return CompareFolded(a, b);
}

KeyPrefix PrefixOf(std::string_view line) {
  // Most lines weigh each of their first bytes: those are packed at once.
  if (line.size() >= kAsciiPrefixWeights) {
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    bool all = true;
    for (int k = 0; k < 8; ++k) {
      const std::uint8_t w = kWeights.primary[static_cast<unsigned char>(line[k])];
      all &= w != 0;
      high = (high << 8) | w;
    }
    for (int k = 8; k < kAsciiPrefixWeights; ++k) {
      const std::uint8_t w = kWeights.primary[static_cast<unsigned char>(line[k])];
      all &= w != 0;
      low = (low << 8) | w;
    }
    if (all) return {high, low};
  }
  AsciiPrefixPacker packer;
  for (char c : line) {
    const std::uint8_t w = kWeights.primary[static_cast<unsigned char>(c)];
    if (w == 0) continue;
    packer.Add(w);
    if (!packer.Room()) break;
  }
  return packer.Prefix();
}

}  // namespace quorvel
