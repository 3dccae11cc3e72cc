// A unit's backup, filled on a thread of its own and put in place once the
// unit was not written meanwhile.
#include "sort/unit_backup.h"

#include <utility>

#include "env/error.h"
#include "env/later.h"
#include "sort/backup_name.h"

namespace quorvel {

UnitBackup::UnitBackup(Env& env, const std::string& name, const AtomicWrite& how,
                       FileProducer as_read)
    : name_(name) {
  PreparedFile backup(env, BackupName(name), how);
  filled_ = Later([backup = std::move(backup), as_read = std::move(as_read)]() mutable {
    return std::move(backup).Fill(as_read);
  });
}

void UnitBackup::Commit(FileHold* hold) && {
  FilledFile backup = filled_.get();
  // A unit written since its read may have been read torn: the earlier
  // backup stays, rather than give way to that (its temporary file goes).
  if (hold && !hold->Intact()) throw FileChanged(name_);
  std::move(backup).Commit();
}

}  // namespace quorvel
