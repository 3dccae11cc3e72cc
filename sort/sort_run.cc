// One sort run: the unit read, its block found and sorted; a writing run's
// backup begun before the sort and the unit written after it.
#include "sort/sort_run.h"

#include <exception>
#include <new>
#include <numeric>
#include <utility>

#include "env/error.h"
#include "env/later.h"
#include "env/path_components.h"
#include "order/block_sort.h"
#include "order/icu_ascii_collation.h"
#include "order/icu_collation.h"
#include "order/icu_library.h"
#include "order/latin1_collation.h"
#include "order/order_checks.h"
#include "sort/block_locator.h"
#include "sort/line_writers.h"

namespace quorvel {
namespace {

// Units of this many bytes or more that hold text beyond ASCII open ICU
// while their block is found (see SortRun::Locate).
constexpr size_t kOpenIcuAheadBytes = size_t{1} << 20;

// The unit `name` as read through `env`, with what the open file said of
// itself in *info; with `hold`, read through Env::ReadAndHold, its hold in
// *hold. Throws CannotOpenFile(name) when it cannot be read, OpenForWriting(name)
// when the hold finds another program writing it, FileChanged(name) when it
// grew or shrank while it was read.
UnitText ReadUnit(Env& env, const std::string& name, FileInfo* info,
                  std::unique_ptr<FileHold>* hold) {
  std::string bytes;
  Status status =
      hold ? env.ReadAndHold(name, &bytes, info, hold) : env.ReadFile(name, &bytes, info);
  if (!status.ok() && status.reason()->code == kOpenForWritingCode) throw OpenForWriting(name);
  if (!status.ok()) throw CannotOpenFile(name, status.reason());
  if (bytes.size() != info->size) throw FileChanged(name);
  return UnitText(std::move(bytes));
}

// A file that appends what is written to it to a string.
class StringFile final : public WritableFile {
 public:
  explicit StringFile(std::string* text) : text_(text) {}
  Status Append(std::string_view data) override {
    text_->append(data);
    return {};
  }
  Status Sync() override { return {}; }
  Status Close() override { return {}; }
  Status SetMode(unsigned) override { return {}; }
  Status SetOwner(const FileOwner&) override { return {}; }

 private:
  std::string* text_;
};

}  // namespace

SortRun::SortRun(const std::string& file_name, const SortOptions& options)
    : SortRun(file_name, options, false) {
  Sort();
}

SortRun::SortRun(const std::string& file_name, const SortOptions& options, bool hold)
    : file_name_(ResolvedName(file_name)),
      keep_line_ends_(options.keep_line_ends),
      natural_(options.natural),
      grouping_(options.grouping),
      env_(options.env ? *options.env : *Env::Default()) {
  try {
    // Held from the read until the unit is replaced, to see another save.
    unit_ = ReadUnit(env_, file_name_, &unit_info_, hold ? &hold_ : nullptr);
    Locate(options);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
}

SortRun::SortRun(std::string contents, const std::string& file_name, const SortOptions& options)
    : file_name_(ResolvedName(file_name)),
      keep_line_ends_(options.keep_line_ends),
      natural_(options.natural),
      grouping_(options.grouping),
      env_(options.env ? *options.env : *Env::Default()) {
  try {
    unit_ = UnitText(std::move(contents));
    Locate(options);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
  Sort();
}

void SortRun::Locate(const SortOptions& options) {
  // Text beyond ASCII, or the natural order, may need ICU, whose collator
  // takes about as long to open as a large unit's block to be found: for
  // such a unit it opens meanwhile, once a process. A smaller unit leaves
  // it to the sort, which opens it only when the block's lines need it.
  // Any failure is left for the sort to meet.
  // Text of ASCII and Latin-1 letters only is compared without it.
  const bool large = unit_.bytes().size() >= kOpenIcuAheadBytes;
  const bool beyond = !unit_.ascii() && !IsLatin1Letters(unit_.bytes(), unit_.encoding());
  if ((options.natural || (large && beyond)) && !IcuCollator::IsOpen(options.natural)) {
    icu_opened_ = Later([natural = options.natural] {
      try {
        IcuCollator::OpenAhead(natural);
        if (!natural) IcuAsciiKeys::Plain();
      } catch (const std::exception&) {
      }
    });
  }
  try {
    found_ = LocateDeclarationBlock(env_, file_name_, Lines(), options);
  } catch (const UnsortableBlock& unsortable) {
    throw RefuseBlock(file_name_, unsortable.line() + 1, unsortable.reason());
  }
  // Only line ends as read keep what follows an end-of-file mark.
  if (found_ && unit_.text_after_mark() && !keep_line_ends_) {
    throw TextAfterEndOfFileMark(file_name_);
  }
}

void SortRun::Sort() {
  if (!found_) return;
  try {
    order_ = SortBlock(unit_, *std::exchange(found_, std::nullopt), natural_, grouping_);
    // Judged on the moves the order makes, whichever rule made it.
    CheckNameUses(*order_);
    CheckLineEnds(unit_, *order_, Ends());
  } catch (const UnsortableBlock& unsortable) {
    order_.reset();
    throw RefuseBlock(file_name_, unsortable.line() + 1, unsortable.reason());
  } catch (const LineTooLongToCollate&) {
    throw LineTooLongToSort(file_name_);
  } catch (const IcuUnavailable& icu) {
    throw CannotLoadIcu(file_name_, icu.reason());
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
}

std::vector<size_t> SortRun::SortedIndexes() const {
  std::vector<size_t> indexes(unit_.lines().size());
  std::iota(indexes.begin(), indexes.end(), size_t{0});
  if (!order_) return indexes;
  const IndexArray& lines = order_->lines;
  for (size_t k = 0; k < lines.size(); ++k) {
    indexes[order_->block.first + k] = static_cast<size_t>(lines[k]);
  }
  return indexes;
}

std::string SortRun::NewText() const {
  try {
    if (!order_) return std::string(Source());
    std::string text;
    text.reserve(Source().size() + 2 * unit_.lines().size());
    StringFile file(&text);
    (void)SortedWriter(unit_, *order_, Ends())(file);
    return text;
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
}

bool SortRun::ChangesText() const {
  if (!order_) return false;
  if (ChangesOrder()) return true;
  // The lines stay where they are; only their ends and the tail may change.
  return Ends() == LineEnds::kCrLf && NewText() != Source();
}

bool SortRun::ChangesOrder() const {
  if (!order_) return false;
  // A line whose place is its own needs no look at its text.
  const IndexArray& picks = order_->lines;
  const LineIndex& lines = unit_.lines();
  const size_t first = order_->block.first;
  for (size_t k = 0; k < picks.size(); ++k) {
    if (picks[k] != first + k && lines[picks[k]] != lines[first + k]) return true;
  }
  return false;
}

WritingRun::WritingRun(const std::string& file_name, const SortOptions& options)
    : SortRun(file_name, options, true) {
  try {
    if (Found()) {
      writer_ = std::make_unique<UnitWriter>(UnitEnv(), Name(), Unit(), Info(), Hold(), options);
    }
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(Name());
  }
  Sort();
}

bool WritingRun::Write() && {
  // Taken, so that a run writes once at most, however the write ends.
  const std::unique_ptr<UnitWriter> writer = std::move(writer_);
  if (!writer) return false;
  std::move(*writer).Write(Order());
  Release();
  return true;
}

}  // namespace quorvel
