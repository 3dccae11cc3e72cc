#include "sort_run.h"

#include <numeric>
#include <span>
#include <stdexcept>

#include "backup_name.h"
#include "block_locator.h"
#include "error.h"
#include "icu_collation.h"
#include "line_format.h"
#include "line_order.h"
#include "text_encoding.h"

namespace quorvel {
SortRun::SortRun(const std::string& file_name, const SortOptions& options)
    : file_name_(file_name),
      keep_line_ends_(options.keep_line_ends),
      backup_(options.backup),
      from_file_(true),
      env_(options.env ? *options.env : *Env::Default()) {
  lines_.LoadFromFile(env_, file_name_, &unit_info_);
  SortBlock(options);
}

SortRun::SortRun(std::string contents, const std::string& file_name, const SortOptions& options)
    : file_name_(file_name),
      keep_line_ends_(options.keep_line_ends),
      backup_(options.backup),
      from_file_(false),
      env_(options.env ? *options.env : *Env::Default()) {
  lines_.LoadFromText(std::move(contents), file_name_);
  SortBlock(options);
}

void SortRun::SortBlock(const SortOptions& options) {
  block_range_ = LocateDeclarationBlock(env_, file_name_, lines_.Lines(), options);
  if (!block_range_) return;
  try {
    block_.SortFrom(lines_, block_range_->first, block_range_->last,
                    LineOrder(DetectEncoding(lines_.Lines()), options.natural));
  } catch (const LineTooLongToCollate&) {
    throw LineTooLongToSort(file_name_);
  }
}

std::vector<std::string_view> SortRun::SortedLines() const {
  std::vector<std::string_view> sorted = Lines().Views();
  if (block_range_) {
    for (size_t k = 0; k < block_.Count(); ++k) sorted[block_range_->first + k] = block_.Get(k);
  }
  return sorted;
}

std::vector<size_t> SortRun::SortedIndexes() const {
  std::vector<size_t> indexes(lines_.Count());
  std::iota(indexes.begin(), indexes.end(), size_t{0});
  if (!block_range_) return indexes;
  // The block list holds the numbers of the lines it was sorted from.
  const IndexArray& picks = *block_.Picks();
  for (size_t k = 0; k < picks.size(); ++k) {
    indexes[block_range_->first + k] = static_cast<size_t>(picks[k]);
  }
  return indexes;
}

LineEnds SortRun::Ends() const { return keep_line_ends_ ? LineEnds::kAsRead : LineEnds::kCrLf; }

std::string SortRun::NewText() const {
  if (!block_range_) return std::string(Source());
  const LineSpan lines = Lines();
  return WrittenText(Source(),
                     {lines.subspan(0, block_range_->first), block_.Lines(),
                      lines.subspan(block_range_->last + 1)},
                     Ends());
}

bool SortRun::ChangesText() const {
  if (!block_range_) return false;
  if (ChangesOrder()) return true;
  // The lines stay where they are; only their ends and the tail may change.
  return Ends() == LineEnds::kCrLf && NewText() != Source();
}

bool SortRun::ChangesOrder() const {
  if (!block_range_) return false;
  for (size_t k = 0; k < block_.Count(); ++k) {
    if (block_.Get(k) != lines_.Get(block_range_->first + k)) return true;
  }
  return false;
}

void SortRun::Write() {
  if (!block_range_) throw std::logic_error("SortRun::Write without a block");
  if (written_) throw std::logic_error("SortRun::Write called twice");
  if (!from_file_) throw std::logic_error("SortRun::Write called on a run read from a buffer");
  written_ = true;
  const std::string backup = BackupName(file_name_);
  // The unit as read, directly or through a link, is what the backup must
  // not be: a link at the backup name is replaced, so only the name counts.
  std::optional<FileInfo> at_backup = env_.Stat(backup, Links::kNoFollow);
  if (backup_ && (backup == file_name_ || (at_backup && SameFile(*at_backup, unit_info_)))) {
    throw CannotBackUpOntoItself(file_name_);
  }
  if (!unit_info_.writable) throw CannotCreateFile(file_name_);
  // Replacing the unit would leave its other names with the old text.
  if (unit_info_.links > 1) throw HasOtherHardLinks(file_name_);

  AtomicWrite how;
  how.mode = unit_info_.mode;
  how.owner = unit_info_.owner;
  if (backup_) lines_.SaveToFile(env_, backup, how, Ends());

  how.follow_links = true;
  how.unchanged = unit_info_;
  const LineSpan lines = lines_.Lines();
  SaveLinesToFile(env_, file_name_, how,
                  {lines.subspan(0, block_range_->first), block_.Lines(),
                   lines.subspan(block_range_->last + 1)},
                  Ends(), lines_.Source());
}

}  // namespace quorvel
