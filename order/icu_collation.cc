// The tailored ICU collator: its rules, keys and key prefixes.
#include "order/icu_collation.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "order/icu_image.h"
#include "order/icu_library.h"

namespace quorvel {
namespace {

// Throws what ICU's failure `status` in `step` means: std::bad_alloc when
// ICU ran out of memory, else std::runtime_error "STEP: STATUS".
[[noreturn]] void Throw(const char* step, UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw std::runtime_error(std::string(step) + ": " + Icu().u_errorName(status));
}

// Decodes line into *out, which is reused from call to call.
void DecodeUtf8(std::string_view line, std::u16string* out) {
  out->resize(line.size());
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  Icu().u_strFromUTF8WithSub(out->data(), static_cast<int32_t>(out->size()), &length, line.data(),
                             static_cast<int32_t>(line.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) Throw("UTF-8 decoding failed", status);
  out->resize(static_cast<size_t>(length));
}

// Appends the UTF-8 form of ICU's default case folding of text.
void AppendFoldedUtf8(const std::u16string& text, std::string* out) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string folded(text.size() * 3 + 1, u'\0');
  int32_t n = Icu().u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), text.data(),
                                  static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) Throw("case folding failed", status);
  status = U_ZERO_ERROR;
  int32_t bytes = 0;
  Icu().u_strToUTF8(nullptr, 0, &bytes, folded.data(), n, &status);
  status = U_ZERO_ERROR;
  size_t start = out->size();
  out->resize(start + static_cast<size_t>(bytes));
  Icu().u_strToUTF8(out->data() + start, bytes, nullptr, folded.data(), n, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    Throw("UTF-8 encoding failed", status);
  }
}

}  // namespace

namespace {

// The collator opened from the image made when the program was built, or
// null where there is none or this ICU cannot read it (another version).
UCollator* OpenFromImage() {
  const std::span<const unsigned char> image = TailoredCollatorImage();
  if (image.empty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  // The image holds the tailoring only: the root collator, kept for the
  // process, serves the rest.
  static UCollator* const root = Icu().ucol_open("", &status);
  if (root == nullptr || U_FAILURE(status)) return nullptr;
  UCollator* collator =
      Icu().ucol_openBinary(image.data(), static_cast<int32_t>(image.size()), root, &status);
  if (U_FAILURE(status)) {
    if (collator != nullptr) Icu().ucol_close(collator);
    return nullptr;
  }
  return collator;
}

// The collator opened from the tailoring rules.
UCollator* OpenFromRules() {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error;
  const std::u16string& rules = TailoringRules();
  UCollator* collator = Icu().ucol_openRules(rules.data(), static_cast<int32_t>(rules.size()),
                                             UCOL_DEFAULT, UCOL_SECONDARY, &parse_error, &status);
  if (U_FAILURE(status)) Throw("cannot open the collator", status);
  return collator;
}

}  // namespace

IcuCollator::IcuCollator(bool natural, CollatorSource source) {
  collator_ = source == CollatorSource::kRules ? nullptr : OpenFromImage();
  if (collator_ == nullptr) {
    if (source == CollatorSource::kImage) throw std::runtime_error("no collator image");
    collator_ = OpenFromRules();
  }
  UErrorCode status = U_ZERO_ERROR;
  Icu().ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_SECONDARY, &status);
  Icu().ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  Icu().ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, natural ? UCOL_ON : UCOL_OFF, &status);
  if (U_FAILURE(status)) {
    Icu().ucol_close(collator_);
    Throw("cannot set up the collator", status);
  }
}

IcuCollator::~IcuCollator() { Icu().ucol_close(collator_); }

std::unique_ptr<IcuCollator> IcuCollator::Open(bool natural, CollatorSource source) {
  if (source == CollatorSource::kImage && TailoredCollatorImage().empty()) return nullptr;
  return std::unique_ptr<IcuCollator>(new IcuCollator(natural, source));
}

std::unique_ptr<IcuCollator> IcuCollator::Clone() const {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* copy = Icu().ucol_clone(collator_, &status);
  if (U_FAILURE(status)) Throw("cannot copy the collator", status);
  return std::unique_ptr<IcuCollator>(new IcuCollator(copy));
}

namespace {

// The process's collator of each kind, opened once, that each thread's
// own is a copy of. A failure to open leaves it to be tried again. Not by
// std::call_once: an exception that crosses it ends the process.
std::mutex opening[2];
std::unique_ptr<IcuCollator> first[2];
std::atomic<bool> is_open[2];
std::atomic<std::uint64_t> requests{0};

}  // namespace

const IcuCollator& IcuCollator::First(bool natural) {
  const int kind = natural ? 1 : 0;
  if (!is_open[kind].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(opening[kind]);
    if (!first[kind]) {
      first[kind].reset(new IcuCollator(natural, CollatorSource::kAny));
      is_open[kind].store(true, std::memory_order_release);
    }
  }
  return *first[kind];
}

bool IcuCollator::IsOpen(bool natural) {
  return is_open[natural ? 1 : 0].load(std::memory_order_acquire);
}

std::uint64_t IcuCollator::Requests() { return requests.load(std::memory_order_relaxed); }

void IcuCollator::OpenAhead(bool natural) {
  requests.fetch_add(1, std::memory_order_relaxed);
  First(natural);
}

const IcuCollator& IcuCollator::Get(bool natural) {
  requests.fetch_add(1, std::memory_order_relaxed);
  thread_local std::unique_ptr<IcuCollator> collators[2];
  std::unique_ptr<IcuCollator>& slot = collators[natural ? 1 : 0];
  if (!slot) slot = First(natural).Clone();
  return *slot;
}

KeyPrefix IcuCollator::PrefixOf(std::string_view line, TextEncoding encoding, size_t skip,
                                size_t count) const {
  if (line.size() > kMaxCollatedLine) throw LineTooLongToCollate("line too long to collate");
  UCharIterator iter;
  thread_local std::u16string text;
  if (encoding == TextEncoding::kUtf8) {
    Icu().uiter_setUTF8(&iter, line.data(), static_cast<int32_t>(line.size()));
  } else {
    text = DecodeWindows1252(line);
    Icu().uiter_setString(&iter, text.data(), static_cast<int32_t>(text.size()));
  }
  thread_local std::vector<std::uint8_t> bytes;
  bytes.assign(skip + kKeyPrefixBytes, 0);
  std::uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  Icu().ucol_nextSortKeyPart(collator_, &iter, state, bytes.data(),
                             static_cast<int32_t>(skip + std::min(count, kKeyPrefixBytes)),
                             &status);
  if (U_FAILURE(status)) Throw("cannot compute a collation key", status);
  const std::uint8_t* part = bytes.data() + skip;
  KeyPrefix prefix{0, 0};
  for (size_t k = 0; k < 8; ++k) prefix.high = (prefix.high << 8) | part[k];
  for (size_t k = 8; k < kKeyPrefixBytes; ++k) prefix.low = (prefix.low << 8) | part[k];
  return prefix;
}

void IcuCollator::AppendKey(std::string_view line, TextEncoding encoding, std::string* out) const {
  if (line.size() > kMaxCollatedLine) throw LineTooLongToCollate("line too long to collate");
  thread_local std::u16string text;
  if (encoding == TextEncoding::kUtf8) {
    DecodeUtf8(line, &text);
  } else {
    text = DecodeWindows1252(line);
  }
  const auto length = static_cast<int32_t>(text.size());
  size_t start = out->size();
  // The key ends with a zero byte and holds no other, so whatever follows
  // it only counts when the keys are equal. Most keys fit the first guess,
  // so most are computed once.
  size_t room = 4 * text.size() + 16;
  out->resize(start + room);
  auto* key = reinterpret_cast<uint8_t*>(out->data() + start);
  auto size = static_cast<size_t>(
      Icu().ucol_getSortKey(collator_, text.data(), length, key, static_cast<int32_t>(room)));
  if (size > room) {
    out->resize(start + size);
    key = reinterpret_cast<uint8_t*>(out->data() + start);
    Icu().ucol_getSortKey(collator_, text.data(), length, key, static_cast<int32_t>(size));
  }
  if (size == 0) throw std::runtime_error("cannot compute a collation key");
  out->resize(start + size);
  if (encoding == TextEncoding::kUtf8) {
    AppendFoldedUtf8(text, out);
  } else {
    *out += FoldWindows1252(line);
  }
}

}  // namespace quorvel
