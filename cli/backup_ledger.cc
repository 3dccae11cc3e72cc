// The ledger of the backups one call of quorvel-sort has written.
#include "cli/backup_ledger.h"

#include <optional>

#include "cli/messages.h"
#include "env/error.h"
#include "sort/backup_name.h"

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

std::optional<BackupLedger::Identity> BackupLedger::IdentityOf(const std::string& name) const {
  std::optional<FileInfo> info = env_.Stat(name, Links::kFollow);
  if (!info) return std::nullopt;
  return Identity(info->device, info->inode);
}

BackupLedger::Pending BackupLedger::Check(const std::string& unit) const {
  Pending pending;
  pending.unit_ = unit;
  pending.backup_ = BackupName(unit);
  std::optional<size_t> earlier;
  for (size_t k = 0; k < entries_.size() && !earlier; ++k) {
    if (entries_[k].backup == pending.backup_) earlier = k;
  }
  pending.backup_before_ = IdentityOf(pending.backup_);
  if (pending.backup_before_ && !earlier) earlier = Find(backups_, *pending.backup_before_);
  if (earlier) {
    throw BackupHoldsAnother(unit, pending.backup_, entries_[*earlier].unit);
  }
  if (std::optional<FileInfo> info = env_.Stat(unit, Links::kFollow)) {
    const Identity id(info->device, info->inode);
    if (auto same = Find(units_, id)) {
      throw BackupOfSameFile(unit, entries_[*same].unit);
    }
    // With no other link, the rename that replaces the unit frees its inode
    // for reuse.
    if (info->links >= 2) pending.unit_before_ = id;
  }
  return pending;
}

void BackupLedger::Written(Pending pending) {
  // A backup is written to a new file, renamed over the old one.
  const std::optional<Identity> backup = IdentityOf(pending.backup_);
  if (!backup || backup == pending.backup_before_) return;
  const size_t k = entries_.size();
  backups_.insert({*backup, k});
  if (pending.unit_before_) units_.insert({*pending.unit_before_, k});
  if (auto now = IdentityOf(pending.unit_)) units_.insert({*now, k});
  entries_.push_back({std::move(pending.unit_), std::move(pending.backup_)});
}

}  // namespace quorvel
