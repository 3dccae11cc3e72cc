// The write step: the backup filled beside the sort, put in place while the
// sorted unit is written, then the unit replaced.
#include "sort/unit_writer.h"

#include <new>
#include <optional>
#include <utility>

#include "env/error.h"
#include "env/later.h"
#include "sort/backup_name.h"
#include "sort/line_writers.h"

namespace quorvel {

UnitWriter::UnitWriter(Env& env, const std::string& name, const UnitText& unit,
                       const FileInfo& info, FileHold* hold, const SortOptions& options)
    : env_(env),
      name_(name),
      backup_name_(BackupName(name)),
      unit_(unit),
      info_(info),
      hold_(hold),
      ends_(options.keep_line_ends ? LineEnds::kAsRead : LineEnds::kCrLf),
      backup_(options.backup),
      warn_(options.warn) {
  // The backup holds the lines as read, so it need not wait for the sort.
  if (backup_ && !Refusal()) StartBackup();
}

UnitWriter::~UnitWriter() = default;

std::exception_ptr UnitWriter::Refusal() const {
  // The unit as read, directly or through a link, is what the backup must
  // not be: a link at the backup name is replaced, so only the name counts.
  if (backup_) {
    std::optional<FileInfo> at_backup = env_.Stat(backup_name_, Links::kNoFollow);
    if (backup_name_ == name_ || (at_backup && SameFile(*at_backup, info_))) {
      return std::make_exception_ptr(CannotBackUpOntoItself(name_));
    }
  }
  if (!info_.writable) return std::make_exception_ptr(CannotCreateFile(name_));
  // Replacing the unit would leave its other names with the old text.
  if (info_.links > 1) return std::make_exception_ptr(HasOtherHardLinks(name_));
  return nullptr;
}

AtomicWrite UnitWriter::HowToWrite() const {
  AtomicWrite how;
  how.mode = info_.mode;
  how.owner = info_.owner;
  how.attributes_of = name_;
  how.warn = warn_;
  return how;
}

void UnitWriter::StartBackup() {
  std::optional<PreparedFile> backup;
  try {
    backup.emplace(env_, backup_name_, HowToWrite());
  } catch (const Error&) {
    backup_failure_ = std::current_exception();
    return;
  }
  backup_filled_ = Later([this, backup = std::move(*backup)]() mutable {
    return std::move(backup).Fill(AsReadWriter(unit_, ends_));
  });
}

void UnitWriter::Write(const BlockOrder& order) && {
  try {
    WriteBoth(order);
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(name_);
  }
}

void UnitWriter::WriteBoth(const BlockOrder& order) {
  if (std::exception_ptr refusal = Refusal()) std::rethrow_exception(refusal);
  if (backup_ && !backup_filled_.valid() && !backup_failure_) StartBackup();
  if (backup_failure_) std::rethrow_exception(backup_failure_);

  // The backup goes into place while the sorted unit is written beside its
  // own; the unit is replaced only once the backup is.
  std::future<void> backup_in_place;
  if (backup_) {
    backup_in_place = Later([this] {
      FilledFile backup = backup_filled_.get();
      // A unit written since its read may have been read torn: the earlier
      // backup stays, rather than give way to that (its temporary file goes).
      if (hold_ && !hold_->Intact()) throw FileChanged(name_);
      std::move(backup).Commit();
    });
  }
  AtomicWrite how = HowToWrite();
  how.follow_links = true;
  how.unchanged = info_;
  how.hold = hold_;
  std::optional<FilledFile> unit_file;
  std::exception_ptr unit_failure;
  try {
    unit_file.emplace(PreparedFile(env_, name_, how).Fill(SortedWriter(unit_, order, ends_)));
  } catch (...) {
    unit_failure = std::current_exception();
  }
  // A failed backup is what the caller hears of first, as it came first.
  if (backup_in_place.valid()) backup_in_place.get();
  if (unit_failure) std::rethrow_exception(unit_failure);
  std::move(*unit_file).Commit();
}

}  // namespace quorvel
