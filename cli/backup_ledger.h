#pragma once

// The ledger of backups one call of quorvel-sort has written, so that none
// replaces another.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "env/env.h"

namespace quorvel {

// The backups one call of quorvel-sort has written, so that no unit's backup
// replaces another written in the same call: with `u.pas u.pas`, or with
// `Unit1.pas Unit1.PAS` (one backup name), the first original would be lost.
class BackupLedger {
  using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

 public:
  // A unit's backup as Check found it before the write, for Written.
  class Pending {
    friend class BackupLedger;
    std::string unit_, backup_;              // the unit, and its backup's name
    std::optional<Identity> backup_before_;  // what lay at the backup's name
    std::optional<Identity> unit_before_;    // the unit, while other hard links keep it
  };

  // Identifies files through `env` (device and inode; on Windows the volume
  // serial number and the file index).
  explicit BackupLedger(Env& env) : env_(env) {}

  // Throws Error when the backup of `unit` is one this call wrote: the same
  // name, or, where it exists, the same device and inode; or when `unit` is
  // itself (same device and inode) a unit whose backup this call wrote.
  // Otherwise the backup's name, worked out once, and what lies at it and at
  // the unit now: call before the write, and hand the result to Written.
  Pending Check(const std::string& unit) const;

  // Call after the write of the unit of `pending`, whether it succeeded or
  // not. When a new backup was written (a new file lies at its name), notes
  // its device and inode and the unit's, before and after; otherwise notes
  // nothing.
  void Written(Pending pending);

 private:
  // The identity of `name`, or nothing when it does not exist.
  std::optional<Identity> IdentityOf(const std::string& name) const;

  struct Entry {
    std::string unit, backup;
  };

  Env& env_;
  std::vector<Entry> entries_;
  std::set<std::pair<Identity, size_t>> backups_;  // identity, index in entries_
  std::set<std::pair<Identity, size_t>> units_;
};

}  // namespace quorvel
