#pragma once

// The write step: a unit's backup, written while its block sorts, then the
// unit with its block sorted.

#include <exception>
#include <functional>
#include <future>
#include <string>

#include "env/atomic_file.h"
#include "env/env.h"
#include "order/block_order.h"
#include "pascal/line_format.h"
#include "pascal/unit_text.h"
#include "sort/sort_options.h"

namespace quorvel {

// Writes the unit `name`, read as `unit` (the file `info` describes, held by
// `hold` if not null, see Env::ReadAndHold), first to its backup
// (BackupName(name); unless options.backup is off), then with its block
// sorted over itself. The backup is begun at once, beside the sort, on a
// thread of its own; it goes in place only by Write(). `unit` and `hold`
// must outlive this. Used by one thread at a time.
class UnitWriter {
 public:
  // Creates the backup's temporary file here and fills it with the unit as
  // read on a thread of its own, unless Write() would refuse (then it does
  // nothing). Throws nothing of its own: a failure waits for Write().
  UnitWriter(Env& env, const std::string& name, const UnitText& unit, const FileInfo& info,
             FileHold* hold, const SortOptions& options);
  // Waits for the backup's thread; a backup not put in place is removed.
  ~UnitWriter();
  UnitWriter(const UnitWriter&) = delete;
  UnitWriter& operator=(const UnitWriter&) = delete;

  // Puts the backup in place (a link there is replaced), then replaces the
  // unit (through a link there) with its lines, the block's in `order`,
  // ended as SortOptions::keep_line_ends says. Both get the unit's
  // permission bits, ACL and extended attributes and, where allowed, its
  // owner and group (warnings go to SortOptions::warn). Consumes the writer.
  //
  // Throws, before writing anything: CannotBackUpOntoItself (with a
  // backup); CannotCreateFile (the unit is read-only to this process);
  // HasOtherHardLinks. Then CannotCreateFile or StreamWriteError from a
  // write, which leaves that write's target as it was; FileChanged when the
  // unit is no longer the file that was read when it would be replaced,
  // which leaves the unit as the other program left it and the new backup
  // holding the text as read (the earlier backup, when the hold showed a
  // write before the backup went into place); OutOfMemory, which leaves the
  // unit as it was.
  void Write(const BlockOrder& order) &&;

 private:
  // Why Write() must refuse to replace the unit; null when it may go ahead.
  std::exception_ptr Refusal() const;
  // How the backup and the unit get the unit's permission bits and owner.
  AtomicWrite HowToWrite() const;
  // Creates the backup's temporary file here and fills it on a thread of
  // its own; a failure to create it is kept for Write().
  void StartBackup();
  // Write(), but for its out-of-memory report.
  void WriteBoth(const BlockOrder& order);

  Env& env_;
  std::string name_;
  std::string backup_name_;
  const UnitText& unit_;
  FileInfo info_;
  FileHold* hold_;
  LineEnds ends_;
  bool backup_;
  std::function<void(const std::string&)> warn_;
  std::exception_ptr backup_failure_;  // why the backup could not be begun
  // The backup being filled on a thread of its own, until Write() puts it in
  // place or the writer goes and removes it; last, so that it is done before
  // the rest goes.
  std::future<FilledFile> backup_filled_;
};

}  // namespace quorvel
