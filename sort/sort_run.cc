// One sort run: the unit read, its block found and sorted.
#include "sort/sort_run.h"

#include <exception>
#include <new>
#include <numeric>
#include <utility>

#include "env/error.h"
#include "env/later.h"
#include "env/path_components.h"
#include "env/sink_file.h"
#include "order/block_sort.h"
#include "order/icu_ascii_collation.h"
#include "order/icu_collation.h"
#include "order/icu_library.h"
#include "order/latin1_collation.h"
#include "order/order_checks.h"
#include "sort/block_locator.h"
#include "sort/line_writers.h"
#include "sort/unit_read.h"

namespace quorvel {
namespace {

// Units of this many bytes or more that hold text beyond ASCII open ICU
// while their block is found (see SortRun::Locate).
constexpr size_t kOpenIcuAheadBytes = size_t{1} << 20;

}  // namespace

SortRun::SortRun(const std::string& file_name, const SortOptions& options)
    : file_name_(ResolvedName(file_name)),
      keep_line_ends_(options.keep_line_ends),
      natural_(options.natural),
      grouping_(options.grouping),
      env_(options.env ? *options.env : *Env::Default()) {
  try {
    FileInfo info;
    unit_ = UnitText(ReadUnit(env_, file_name_, &info, nullptr));
    Locate(options);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
  Sort();
}

SortRun::SortRun(std::string contents, const std::string& file_name, const SortOptions& options)
    : SortRun(std::move(contents), file_name, options, Unsorted{}) {
  Sort();
}

SortRun::SortRun(std::string contents, const std::string& file_name, const SortOptions& options,
                 Unsorted)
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
}

void SortRun::Locate(const SortOptions& options) {
  // Text beyond ASCII, or the natural order, may need ICU, whose collator
  // takes about as long to open as a large unit's block to be found: for
  // such a unit it opens meanwhile, once a process. A smaller unit leaves
  // it to the sort, which opens it only when the block's lines need it.
  // Any failure is left for the sort to meet.
  // Text of ASCII and Latin-1 letters only is compared without it.
  // Only a large unit's bytes are looked at for that.
  const bool large = unit_.bytes().size() >= kOpenIcuAheadBytes;
  const auto beyond = [&] {
    return !unit_.ascii() && !IsLatin1Letters(unit_.bytes(), unit_.encoding());
  };
  if ((options.natural || (large && beyond())) && !IcuCollator::IsOpen(options.natural)) {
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
    SinkFile file([&text](std::string_view bytes) { text.append(bytes); });
    (void)SortedWriter(unit_, *order_, Ends())(file);
    return text;
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
}

FileProducer SortRun::WritesAsRead() const { return AsReadWriter(unit_, Ends()); }

FileProducer SortRun::WritesNewText() const { return SortedWriter(unit_, *order_, Ends()); }

Status SortRun::WriteNewText(WritableFile& file) const {
  try {
    if (!order_) return Source().empty() ? Status() : file.Append(Source());
    return WritesNewText()(file);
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

bool SortRun::ChangesOrder() const { return FirstMovedLine().has_value(); }

std::optional<size_t> SortRun::FirstMovedLine() const {
  if (!order_) return std::nullopt;
  // A line whose place is its own needs no look at its text.
  const IndexArray& picks = order_->lines;
  const LineIndex& lines = unit_.lines();
  const size_t first = order_->block.first;
  for (size_t k = 0; k < picks.size(); ++k) {
    if (picks[k] != first + k && lines[picks[k]] != lines[first + k]) return first + k;
  }
  return std::nullopt;
}

}  // namespace quorvel
