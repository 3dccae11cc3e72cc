#pragma once

// A unit's backup on its way: filled on a thread of its own, then put in
// place.

#include <future>
#include <string>

#include "env/atomic_file.h"
#include "env/env.h"
#include "sort/line_writers.h"

namespace quorvel {

// The backup of the unit `name` (BackupName(name)): its temporary file, made
// beside it and filled on a thread of its own, until Commit() puts it in
// place; removed when this goes uncommitted. Moves; used by one thread at a
// time.
class UnitBackup {
 public:
  // Makes the backup's temporary file here with `how` (see PreparedFile),
  // then fills it with what `as_read` writes on a thread of its own. What
  // `as_read` writes from must outlive this. Throws CannotCreateFile (the
  // backup's name) when the file cannot be made.
  UnitBackup(Env& env, const std::string& name, const AtomicWrite& how, FileProducer as_read);

  // Waits for the fill, then puts the backup in place (a link at its name
  // is replaced), unless `hold` (if not null) shows the unit written since
  // its read: then it throws FileChanged(name) and the earlier backup stays.
  // Throws what the fill and the replace throw (PreparedFile::Fill,
  // FilledFile::Commit). Consumes this.
  void Commit(FileHold* hold) &&;

 private:
  std::string name_;                // the unit's
  std::future<FilledFile> filled_;  // waited for when this goes
};

}  // namespace quorvel
