#pragma once

// The write step: begun once a unit's block is found (the refusals, and the
// backup filled while the block sorts), then the unit with its block sorted.

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "env/env.h"
#include "sort/line_writers.h"
#include "sort/sort_options.h"
#include "sort/unit_backup.h"

namespace quorvel {

// What the write of a unit begins with, once its block is found: why it may
// not go ahead, else (with SortOptions::backup) its backup on its way.
struct WriteStart {
  std::exception_ptr refusal;        // thrown by UnitWriter::Write, which then writes nothing
  std::optional<UnitBackup> backup;  // none with a refusal
};

// Begins the write of the unit `name`, read as the file `info` describes:
// judges, once, whether it may be written, and if so makes its backup's
// temporary file (see UnitBackup) and fills it with what `as_read` writes.
// The refusal: CannotBackUpOntoItself (with a backup), CannotCreateFile
// (the unit is read-only to this process, or the backup's file cannot be
// made), HasOtherHardLinks. Nothing is made when it refuses. Throws nothing
// of its own.
WriteStart StartWrite(Env& env, const std::string& name, const FileInfo& info,
                      const SortOptions& options, FileProducer as_read);

// Writes the unit `name`, read as the file `info` describes and held by
// `hold` if not null (see Env::ReadAndHold), once its block is sorted: the
// backup `start` began, then what `sorted` writes over the unit. `hold`, and
// what the producers write from, must outlive this. Used by one thread at a
// time.
class UnitWriter {
 public:
  UnitWriter(Env& env, const std::string& name, const FileInfo& info, FileHold* hold,
             const SortOptions& options, WriteStart start, FileProducer sorted);
  UnitWriter(const UnitWriter&) = delete;
  UnitWriter& operator=(const UnitWriter&) = delete;

  // Puts the backup in place (a link there is replaced), then replaces the
  // unit (through a link there) with what `sorted` writes. Both get the
  // unit's permission bits, ACL and extended attributes and, where allowed,
  // its owner and group (warnings go to SortOptions::warn). Consumes the
  // writer.
  //
  // Throws, before writing anything, the refusal StartWrite judged. Then
  // CannotCreateFile or StreamWriteError from a write, which leaves that
  // write's target as it was; FileChanged when the unit is no longer the
  // file that was read when it would be replaced, which leaves the unit as
  // the other program left it and the new backup holding the text as read
  // (the earlier backup, when the hold showed a write before the backup went
  // into place); OutOfMemory, which leaves the unit as it was.
  void Write() &&;

 private:
  // Write(), but for its out-of-memory report.
  void WriteBoth();

  Env& env_;
  std::string name_;
  FileInfo info_;
  FileHold* hold_;
  std::function<void(const std::string&)> warn_;
  FileProducer sorted_;
  // The refusal, or the backup being filled until Write() puts it in place
  // or the writer goes and removes it; last, so that it is done before the
  // rest goes.
  WriteStart start_;
};

}  // namespace quorvel
