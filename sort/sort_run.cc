// One sort run: the unit read, its block found and sorted, the backup and
// the unit written.
#include "sort/sort_run.h"

#include <new>
#include <numeric>
#include <span>
#include <stdexcept>
#include <thread>

#include "sort/backup_name.h"
#include "sort/block_locator.h"
#include "sort/declaration_block.h"
#include "sort/error.h"
#include "sort/icu_ascii_collation.h"
#include "sort/icu_collation.h"
#include "sort/line_format.h"
#include "sort/line_order.h"
#include "sort/path_components.h"
#include "sort/text_encoding.h"

#ifndef _WIN32
#include "sort/interrupt_cleanup_posix.h"
#endif

namespace quorvel {
namespace {

// Runs `work` on a thread of its own where one is to be had, else when its
// result is asked for. Interruptions are blocked on that thread, so that
// they reach the thread that makes temporary files and registers them.
template <typename Work>
std::future<void> Later(Work work) {
  return std::async(std::launch::async | std::launch::deferred,
                    [work, caller = std::this_thread::get_id()] {
#ifndef _WIN32
                      std::optional<InterruptsBlocked> blocked;
                      if (std::this_thread::get_id() != caller) blocked.emplace();
#endif
                      work();
                    });
}

}  // namespace

SortRun::SortRun(const std::string& file_name, const SortOptions& options)
    : file_name_(ResolvedName(file_name)),
      keep_line_ends_(options.keep_line_ends),
      backup_(options.backup),
      from_file_(true),
      env_(options.env ? *options.env : *Env::Default()),
      warn_(options.warn) {
  try {
    // Held from the read until the unit is replaced, to see another save.
    lines_.LoadFromFile(env_, file_name_, &unit_info_, options.will_write ? &hold_ : nullptr);
    SortBlock(options);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
}

SortRun::SortRun(std::string contents, const std::string& file_name, const SortOptions& options)
    : file_name_(ResolvedName(file_name)),
      keep_line_ends_(options.keep_line_ends),
      backup_(options.backup),
      from_file_(false),
      env_(options.env ? *options.env : *Env::Default()),
      warn_(options.warn) {
  try {
    lines_.LoadFromText(std::move(contents));
    SortBlock(options);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
}

void SortRun::SortBlock(const SortOptions& options) {
  // Text beyond ASCII, or the natural order, may need ICU, whose collator
  // takes about as long to open as the block to be found: it opens
  // meanwhile, once a process. Any failure is left for the sort to meet.
  const bool ascii = IsAsciiText(Source());
  const TextEncoding encoding = ascii ? TextEncoding::kUtf8 : DetectEncoding(lines_.Lines());
  if ((!ascii || options.natural) && !IcuCollator::IsOpen(options.natural)) {
    icu_opened_ = Later([natural = options.natural] {
      try {
        IcuCollator::OpenAhead(natural);
        if (!natural) IcuAsciiKeys::Plain();
      } catch (const std::exception&) {
      }
    });
  }
  try {
    block_range_ = LocateDeclarationBlock(env_, file_name_, lines_.Lines(), options);
  } catch (const UnsortableBlock& unsortable) {
    throw RefuseBlock(file_name_, unsortable.line() + 1, unsortable.reason());
  }
  if (!block_range_) return;
  // Only line ends as read keep what follows an end-of-file mark.
  if (lines_.TextAfterMark() && !keep_line_ends_) {
    throw TextAfterEndOfFileMark(file_name_);
  }
  if (options.will_write && from_file_ && backup_) {
    // The backup holds the lines as read, so it need not wait for the sort.
    const std::string backup = BackupName(file_name_);
    if (!WriteRefusal(backup)) StartBackup(backup);
  }
  try {
    block_.SortFrom(lines_, block_range_->first, block_range_->last,
                    LineOrder(encoding, options.natural), block_range_->items);
  } catch (const LineTooLongToCollate&) {
    throw LineTooLongToSort(file_name_);
  }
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

namespace {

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

std::string SortRun::NewText() const {
  try {
    if (!block_range_) return std::string(Source());
    std::string text;
    text.reserve(Source().size() + 2 * lines_.Count());
    StringFile file(&text);
    (void)SortedWriter()(file);
    return text;
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
}

std::function<Status(WritableFile&)> SortRun::SortedWriter() const {
  const LineSpan lines = lines_.Lines();
  return LinesWriter({lines.subspan(0, block_range_->first), block_.Lines(),
                      lines.subspan(block_range_->last + 1)},
                     Ends(), Source());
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

std::exception_ptr SortRun::WriteRefusal(const std::string& backup) const {
  // The unit as read, directly or through a link, is what the backup must
  // not be: a link at the backup name is replaced, so only the name counts.
  if (backup_) {
    std::optional<FileInfo> at_backup = env_.Stat(backup, Links::kNoFollow);
    if (backup == file_name_ || (at_backup && SameFile(*at_backup, unit_info_))) {
      return std::make_exception_ptr(CannotBackUpOntoItself(file_name_));
    }
  }
  if (!unit_info_.writable) return std::make_exception_ptr(CannotCreateFile(file_name_));
  // Replacing the unit would leave its other names with the old text.
  if (unit_info_.links > 1) return std::make_exception_ptr(HasOtherHardLinks(file_name_));
  return nullptr;
}

AtomicWrite SortRun::HowToWrite() const {
  AtomicWrite how;
  how.mode = unit_info_.mode;
  how.owner = unit_info_.owner;
  how.attributes_of = file_name_;
  how.warn = warn_;
  return how;
}

void SortRun::StartBackup(const std::string& backup) {
  try {
    backup_file_ = std::make_unique<PreparedFile>(env_, backup, HowToWrite());
  } catch (const Error&) {
    backup_failure_ = std::current_exception();
    return;
  }
  backup_filled_ = Later([this] { backup_file_->Fill(lines_.Writer(Ends())); });
}

void SortRun::Write() {
  if (!block_range_) throw std::logic_error("SortRun::Write without a block");
  if (written_) throw std::logic_error("SortRun::Write called twice");
  if (!from_file_) throw std::logic_error("SortRun::Write called on a run read from a buffer");
  written_ = true;
  try {
    WriteBoth();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(file_name_);
  }
  hold_.reset();
}

void SortRun::WriteBoth() {
  const std::string backup = BackupName(file_name_);
  if (std::exception_ptr refusal = WriteRefusal(backup)) std::rethrow_exception(refusal);
  if (backup_ && !backup_file_ && !backup_failure_) StartBackup(backup);
  if (backup_failure_) std::rethrow_exception(backup_failure_);

  // The backup goes into place while the sorted unit is written beside its
  // own; the unit is replaced only once the backup is.
  std::future<void> backup_in_place;
  if (backup_) {
    backup_in_place = Later([this] {
      backup_filled_.get();
      // A unit written since its read may have been read torn: the earlier
      // backup stays, rather than give way to that.
      if (hold_ && !hold_->Intact()) {
        backup_file_.reset();  // its temporary file with it
        throw FileChanged(file_name_);
      }
      backup_file_->Commit();
    });
  }
  AtomicWrite how = HowToWrite();
  how.follow_links = true;
  how.unchanged = unit_info_;
  how.hold = hold_.get();
  std::unique_ptr<PreparedFile> unit_file;
  std::exception_ptr unit_failure;
  try {
    unit_file = std::make_unique<PreparedFile>(env_, file_name_, how);
    unit_file->Fill(SortedWriter());
  } catch (...) {
    unit_failure = std::current_exception();
  }
  // A failed backup is what the caller hears of first, as it came first.
  if (backup_in_place.valid()) backup_in_place.get();
  if (unit_failure) std::rethrow_exception(unit_failure);
  unit_file->Commit();
}

}  // namespace quorvel
