// The ledger of the backups one call of quorvel-sort has written.
#include "cli/backup_ledger.h"

#include <optional>

#include "sort/backup_name.h"
#include "sort/error.h"

namespace quorvel {
namespace {

// The entry of `set` for `id`, or nothing.
template <typename Set, typename Id>
std::optional<size_t> Find(const Set& set, const Id& id) {
  auto it = set.lower_bound({id, 0});
  if (it == set.end() || it->first != id) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<BackupLedger::Identity> BackupLedger::IdentityOf(const std::string& name,
                                                               bool linked_only) const {
  std::optional<FileInfo> info = env_.Stat(name, Links::kFollow);
  if (!info || (linked_only && info->links < 2)) return std::nullopt;
  return Identity(info->device, info->inode);
}

void BackupLedger::Check(const std::string& unit) const {
  const std::string backup = BackupName(unit);
  std::optional<size_t> earlier;
  for (size_t k = 0; k < entries_.size() && !earlier; ++k) {
    if (entries_[k].backup == backup) earlier = k;
  }
  if (auto id = IdentityOf(backup); id && !earlier) earlier = Find(backups_, *id);
  if (earlier) {
    throw Error("Cannot back up " + unit + ": " + backup + " already holds the backup of " +
                entries_[*earlier].unit + " from this run");
  }
  if (auto id = IdentityOf(unit)) {
    if (auto same = Find(units_, *id)) {
      throw Error("Cannot back up " + unit + ": it is the same file as " + entries_[*same].unit +
                  ", backed up in this run");
    }
  }
}

void BackupLedger::Writing(const std::string& unit) {
  const std::string backup = BackupName(unit);
  entries_.push_back({unit, backup, IdentityOf(backup), IdentityOf(unit, true)});
}

void BackupLedger::Written(const std::string& unit) {
  if (entries_.empty() || entries_.back().unit != unit) return;
  const Entry& entry = entries_.back();
  const size_t k = entries_.size() - 1;
  // A backup is written to a new file, renamed over the old one.
  const std::optional<Identity> backup = IdentityOf(entry.backup);
  if (!backup || backup == entry.backup_before) {
    entries_.pop_back();
    return;
  }
  backups_.insert({*backup, k});
  if (entry.unit_before) units_.insert({*entry.unit_before, k});
  if (auto now = IdentityOf(unit)) units_.insert({*now, k});
}

}  // namespace quorvel
