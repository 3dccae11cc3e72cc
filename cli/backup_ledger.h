#pragma once

// The ledger of backups one call of quorvel-sort has written, so that none
// replaces another.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sort/env.h"

namespace quorvel {

// The backups one call of quorvel-sort has written, so that no unit's backup
// replaces another written in the same call: with `u.pas u.pas`, or with
// `Unit1.pas Unit1.PAS` (one backup name), the first original would be lost.
class BackupLedger {
 public:
  // Identifies files through `env` (device and inode; on Windows the volume
  // serial number and the file index).
  explicit BackupLedger(Env& env) : env_(env) {}

  // Throws Error when the backup of `unit` is one this call wrote: the same
  // name, or, where it exists, the same device and inode; or when `unit` is
  // itself (same device and inode) a unit whose backup this call wrote.
  void Check(const std::string& unit) const;

  // Notes that the backup of `unit` is about to be written: its name, what
  // lies at that name now, and the unit's device and inode while other hard
  // links keep them. Call before the write.
  void Writing(const std::string& unit);

  // Call after the write of `unit`, whether it succeeded or not. When a new
  // backup was written (a new file lies at its name), notes its device and
  // inode and the unit's as it is now; otherwise forgets the unit.
  void Written(const std::string& unit);

 private:
  using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

  // The identity of `name`; nothing when it does not exist, or when
  // `linked_only` and it has no other hard link, since the rename that
  // replaces it then frees its inode for reuse.
  std::optional<Identity> IdentityOf(const std::string& name, bool linked_only = false) const;

  struct Entry {
    std::string unit, backup;
    std::optional<Identity> backup_before;  // what lay at the backup's name
    std::optional<Identity> unit_before;    // the unit, while other links keep it
  };

  Env& env_;
  std::vector<Entry> entries_;
  std::set<std::pair<Identity, size_t>> backups_;  // identity, index in entries_
  std::set<std::pair<Identity, size_t>> units_;
};

}  // namespace quorvel
