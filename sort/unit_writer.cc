// The write step: the refusals judged and the backup begun before the sort,
// the backup put in place while the sorted unit is written, then the unit
// replaced.
#include "sort/unit_writer.h"

#include <new>
#include <utility>

#include "env/atomic_file.h"
#include "env/error.h"
#include "env/later.h"
#include "sort/backup_name.h"

namespace quorvel {
namespace {

// Why the unit `name`, read as `info` describes, may not be replaced (with
// its backup, when `backup`); null when it may.
std::exception_ptr Refusal(Env& env, const std::string& name, const FileInfo& info, bool backup) {
  // The unit as read, directly or through a link, is what the backup must
  // not be: a link at the backup name is replaced, so only the name counts.
  if (backup) {
    const std::string backup_name = BackupName(name);
    std::optional<FileInfo> at_backup = env.Stat(backup_name, Links::kNoFollow);
    if (backup_name == name || (at_backup && SameFile(*at_backup, info))) {
      return std::make_exception_ptr(CannotBackUpOntoItself(name));
    }
  }
  if (!info.writable) return std::make_exception_ptr(CannotCreateFile(name));
  // Replacing the unit would leave its other names with the old text.
  if (info.links > 1) return std::make_exception_ptr(HasOtherHardLinks(name));
  return nullptr;
}

// How the backup and the unit `name` get its permission bits and owner, and
// its ACL and extended attributes.
AtomicWrite HowToWrite(const std::string& name, const FileInfo& info,
                       const std::function<void(const std::string&)>& warn) {
  AtomicWrite how;
  how.mode = info.mode;
  how.owner = info.owner;
  how.attributes_of = name;
  how.warn = warn;
  return how;
}

}  // namespace

WriteStart StartWrite(Env& env, const std::string& name, const FileInfo& info,
                      const SortOptions& options, FileProducer as_read) {
  WriteStart start;
  start.refusal = Refusal(env, name, info, options.backup);
  // The backup holds the lines as read, so it need not wait for the sort.
  if (start.refusal || !options.backup) return start;
  try {
    start.backup.emplace(env, name, HowToWrite(name, info, options.warn), std::move(as_read));
  } catch (const Error&) {
    start.refusal = std::current_exception();
  }
  return start;
}

UnitWriter::UnitWriter(Env& env, const std::string& name, const FileInfo& info, FileHold* hold,
                       const SortOptions& options, WriteStart start, FileProducer sorted)
    : env_(env),
      name_(name),
      info_(info),
      hold_(hold),
      warn_(options.warn),
      sorted_(std::move(sorted)),
      start_(std::move(start)) {}

void UnitWriter::Write() && {
  try {
    WriteBoth();
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(name_);
  }
}

void UnitWriter::WriteBoth() {
  if (start_.refusal) std::rethrow_exception(start_.refusal);

  // The backup goes into place while the sorted unit is written beside its
  // own; the unit is replaced only once the backup is.
  std::future<void> backup_in_place;
  if (start_.backup) {
    backup_in_place = Later([this] { std::move(*start_.backup).Commit(hold_); });
  }
  AtomicWrite how = HowToWrite(name_, info_, warn_);
  how.follow_links = true;
  how.unchanged = info_;
  how.hold = hold_;
  std::optional<FilledFile> unit_file;
  std::exception_ptr unit_failure;
  try {
    unit_file.emplace(PreparedFile(env_, name_, how).Fill(sorted_));
  } catch (...) {
    unit_failure = std::current_exception();
  }
  // A failed backup is what the caller hears of first, as it came first.
  if (backup_in_place.valid()) backup_in_place.get();
  if (unit_failure) std::rethrow_exception(unit_failure);
  std::move(*unit_file).Commit();
}

}  // namespace quorvel
