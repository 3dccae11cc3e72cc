#pragma once

// The tailored ICU collator, which orders lines beyond ASCII and the
// natural order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "order/icu_rules.h"
#include "order/key_prefix.h"
#include "pascal/text_encoding.h"

struct UCollator;

namespace quorvel {

// The longest line, in bytes, that IcuCollator::AppendKey takes: ICU counts
// in 32-bit lengths, and a key may be several times as long as its line.
inline constexpr size_t kMaxCollatedLine = size_t{1} << 26;

// What IcuCollator::AppendKey and PrefixOf throw for a line longer than
// kMaxCollatedLine.
class LineTooLongToCollate : public std::length_error {
 public:
  using std::length_error::length_error;
};

// The bytes of a line's collation key that PrefixOf packs into a KeyPrefix,
// zero-padded past the key's end. If the bytes after the same number of
// bytes of a and b compare a < b, then a sorts before b.
inline constexpr size_t kKeyPrefixBytes = 12;

// ICU's root collation with the tailoring below, strength secondary,
// alternate handling non-ignorable:
//   space < TAB < LF < VT < FF < CR < ASCII punctuation in code order < + < = >
//   < digits < letters; accents count after the base letters; controls,
//   apostrophe, hyphen and the dashes weigh only at the secondary level.
// Optionally runs of digits compare by their value ("natural" order).
class IcuCollator {
 public:
  // The collator for this thread, a copy of the process's, made on first
  // use. Throws std::runtime_error when ICU cannot open or copy it.
  static const IcuCollator& Get(bool natural);

  // Opens the process's collator that Get() copies, unless it is open:
  // opening takes milliseconds, which a run spends on another thread while
  // it finds its block. Safe from any thread; throws what Get() throws.
  static void OpenAhead(bool natural);
  // True once the process's collator of that kind is open. Safe from any thread.
  static bool IsOpen(bool natural);
  // How many times this process has asked for a collator, by Get or
  // OpenAhead, of either kind: a run that leaves it as it was needed no
  // ICU. Safe from any thread.
  static std::uint64_t Requests();

  // Where a collator comes from: the image made when the program was built
  // (icu_image.h), else the rules; or only one of them.
  enum class CollatorSource { kAny, kImage, kRules };
  // A collator of its own, from `source`: for tests, which compare the two.
  // Null for kImage where the build made no image. Throws
  // std::runtime_error when ICU fails or cannot read the image.
  static std::unique_ptr<IcuCollator> Open(bool natural, CollatorSource source);

  // An independent copy, for use on another thread. Throws
  // std::runtime_error when ICU cannot copy it.
  std::unique_ptr<IcuCollator> Clone() const;

  // The kKeyPrefixBytes bytes of line's collation key (without the
  // case-folded tie-break) that follow its first `skip` bytes, computed
  // incrementally, so only as much of the line is read as those bytes need.
  // These keys differ from AppendKey's, but order lines alike. Lines whose
  // keys tie need AppendKey to be told apart. Throws LineTooLongToCollate
  // for a line longer than kMaxCollatedLine, std::runtime_error when ICU
  // fails.
  // Only the first `count` (at most kKeyPrefixBytes) of those bytes are
  // computed; the rest are zero.
  KeyPrefix PrefixOf(std::string_view line, TextEncoding encoding, size_t skip = 0,
                     size_t count = kKeyPrefixBytes) const;

  // Appends to *out a key for line, decoded by `encoding`, such that keys
  // compare by memcmp (shorter first on a common prefix) as lines do: the
  // collation key, then the case-folded line to break ties. Two lines get
  // equal keys exactly when they differ only in letter case. Throws
  // LineTooLongToCollate for a line longer than kMaxCollatedLine.
  void AppendKey(std::string_view line, TextEncoding encoding, std::string* out) const;

  ~IcuCollator();
  IcuCollator(const IcuCollator&) = delete;
  IcuCollator& operator=(const IcuCollator&) = delete;

 private:
  IcuCollator(bool natural, CollatorSource source);
  // The process's collator (see OpenAhead).
  static const IcuCollator& First(bool natural);
  explicit IcuCollator(UCollator* collator) : collator_(collator) {}
  UCollator* collator_;
};

}  // namespace quorvel
