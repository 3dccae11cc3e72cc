// ICU's collation keys for ASCII lines from a table of weights.
#include "order/icu_ascii_collation.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "order/ascii_collation.h"

namespace quorvel {
namespace {

// The bytes ICU's sort keys reserve, and its compression of common
// secondary weights (see ICU's collationkeys.cpp).
constexpr std::uint8_t kLevelSeparator = 0x01;
constexpr std::uint8_t kMergeSeparator = 0x02;
constexpr std::uint8_t kPrimaryCompressionLow = 0x03;
constexpr std::uint8_t kPrimaryCompressionHigh = 0xff;
constexpr std::uint16_t kCommonSecondary = 0x0500;
constexpr std::uint8_t kSecondaryCommonLow = 0x05;
constexpr std::uint8_t kSecondaryCommonMiddle = kSecondaryCommonLow + 0x20;
constexpr std::uint8_t kSecondaryCommonHigh = kSecondaryCommonLow + 0x40;
constexpr int kSecondaryCommonMaxCount = 0x21;

// ICU's key for line, without its final zero and what follows it.
std::string IcuKey(const IcuCollator& collator, std::string_view line) {
  std::string key;
  collator.AppendKey(line, TextEncoding::kUtf8, &key);
  key.resize(key.find('\0'));
  return key;
}

// Lines of every ASCII byte, of up to 40 bytes, from a fixed seed: what
// Make() checks its table on.
std::string SampleLine(std::uint32_t& seed) {
  const auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::string line(next() % 41, '\0');
  for (char& c : line) c = static_cast<char>(next() % 4 == 0 ? next() % 128 : 'a' + next() % 26);
  return line;
}

}  // namespace

std::unique_ptr<const IcuAsciiKeys> IcuAsciiKeys::Make(const IcuCollator& collator) {
  std::unique_ptr<IcuAsciiKeys> keys(new IcuAsciiKeys);
  // A character's key is its primary's bytes, the level separator, then
  // its secondary's bytes, a common one written as the lowest compressed
  // count; the key of the character twice leaves out the second lead byte
  // of a compressible primary.
  for (int c = 0; c < 128; ++c) {
    const std::string one(1, static_cast<char>(c));
    const std::string key = IcuKey(collator, one);
    const size_t separator = key.find(static_cast<char>(kLevelSeparator));
    if (separator == std::string::npos || separator > 4 || key.size() - separator > 3) {
      return nullptr;
    }
    Weights& w = keys->weights_[c];
    for (size_t k = 0; k < 4; ++k) {
      const auto byte = k < separator ? static_cast<std::uint8_t>(key[k]) : 0;
      w.primary = (w.primary << 8) | byte;
    }
    const std::string_view secondary = std::string_view(key).substr(separator + 1);
    if (secondary == std::string_view("\x05", 1)) {
      w.secondary = kCommonSecondary;
    } else if (!secondary.empty()) {
      w.secondary = static_cast<std::uint16_t>(static_cast<std::uint8_t>(secondary[0]) << 8);
      if (secondary.size() == 2) w.secondary |= static_cast<std::uint8_t>(secondary[1]);
    }
    if (w.primary != 0) {
      const size_t twice = IcuKey(collator, one + one).find(static_cast<char>(kLevelSeparator));
      if (twice == 2 * separator - 1) {
        w.compressible = true;
      } else if (twice != 2 * separator) {
        return nullptr;
      }
    }
  }
  std::uint32_t seed = 20261225;
  for (int n = 0; n < 64; ++n) {
    const std::string line = SampleLine(seed);
    std::string key;
    keys->AppendKey(line, &key);
    std::string expected;
    collator.AppendKey(line, TextEncoding::kUtf8, &expected);
    if (key != expected) return nullptr;
  }
  return keys;
}

const IcuAsciiKeys* IcuAsciiKeys::Plain() {
  // A static's initialisation, not std::call_once, which an exception (ICU
  // not loaded, no memory) may not cross; a failure is tried again.
  static const std::unique_ptr<const IcuAsciiKeys> keys = Make(IcuCollator::Get(false));
  return keys.get();
}

template <typename Put>
void IcuAsciiKeys::Write(std::string_view line, Put put) const {
  // The primary level, where a run of primaries with the same compressible
  // lead byte writes that byte once, and ends with a byte that says
  // whether the next primary is lower or higher than the run's first.
  std::uint32_t previous = 0;  // the run's first primary, 0 for none
  for (const char ch : line) {
    const Weights& w = weights_[static_cast<unsigned char>(ch)];
    const std::uint32_t p = w.primary;
    if (p == 0) continue;
    const std::uint32_t lead = p >> 24;
    if (!w.compressible || lead != (previous >> 24)) {
      if (previous != 0) {
        if (p < previous) {
          if (lead > kMergeSeparator && !put(kPrimaryCompressionLow)) return;
        } else if (!put(kPrimaryCompressionHigh)) {
          return;
        }
      }
      if (!put(static_cast<std::uint8_t>(lead))) return;
      previous = w.compressible ? p : 0;
    }
    if ((p >> 16) & 0xff) {
      if (!put(static_cast<std::uint8_t>(p >> 16))) return;
      if ((p >> 8) & 0xff) {
        if (!put(static_cast<std::uint8_t>(p >> 8))) return;
        if ((p & 0xff) && !put(static_cast<std::uint8_t>(p))) return;
      }
    }
  }
  if (!put(kLevelSeparator)) return;
  // The secondary level, where runs of the common weight are counted, and
  // the count written before the next other weight, as a byte below or
  // above the common range as that weight is lower or higher.
  int commons = 0;
  const auto put_commons = [&](bool lower) {
    if (commons == 0) return true;
    --commons;
    for (; commons >= kSecondaryCommonMaxCount; commons -= kSecondaryCommonMaxCount) {
      if (!put(kSecondaryCommonMiddle)) return false;
    }
    const int byte = lower ? kSecondaryCommonLow + commons : kSecondaryCommonHigh - commons;
    commons = 0;
    return put(static_cast<std::uint8_t>(byte));
  };
  for (const char ch : line) {
    const std::uint16_t s = weights_[static_cast<unsigned char>(ch)].secondary;
    if (s == 0) continue;
    if (s == kCommonSecondary) {
      ++commons;
      continue;
    }
    if (!put_commons(s < kCommonSecondary) || !put(static_cast<std::uint8_t>(s >> 8))) return;
    if ((s & 0xff) && !put(static_cast<std::uint8_t>(s))) return;
  }
  // The end weighs lower than the common weight.
  put_commons(true);
}

KeyPrefix IcuAsciiKeys::PrefixOf(std::string_view line, size_t skip, size_t count) const {
  if (line.size() > kMaxCollatedLine) throw LineTooLongToCollate("line too long to collate");
  count = std::min(count, kKeyPrefixBytes);
  std::uint8_t part[kKeyPrefixBytes] = {};
  size_t at = 0;
  const size_t end = skip + count;
  if (count > 0) {
    Write(line, [&](std::uint8_t byte) {
      if (at >= skip) part[at - skip] = byte;
      return ++at < end;
    });
  }
  KeyPrefix prefix{0, 0};
  for (size_t k = 0; k < 8; ++k) prefix.high = (prefix.high << 8) | part[k];
  for (size_t k = 8; k < kKeyPrefixBytes; ++k) prefix.low = (prefix.low << 8) | part[k];
  return prefix;
}

void IcuAsciiKeys::AppendKey(std::string_view line, std::string* out) const {
  if (line.size() > kMaxCollatedLine) throw LineTooLongToCollate("line too long to collate");
  Write(line, [out](std::uint8_t byte) {
    out->push_back(static_cast<char>(byte));
    return true;
  });
  out->push_back('\0');
  // The case folding of ASCII in either encoding: A to Z become a to z.
  const size_t start = out->size();
  out->append(line);
  for (size_t k = start; k < out->size(); ++k) {
    char& c = (*out)[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

}  // namespace quorvel
