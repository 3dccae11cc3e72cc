#include "cli/backup_ledger.h"

#include <sys/stat.h>

#include <optional>

#include "sort/backup_name.h"
#include "sort/error.h"

namespace quorvel {
namespace {

// The device and inode of `name`; nothing when it does not exist, or when
// `linked_only` and it has no other hard link, since the rename that replaces
// it then frees its inode for reuse.
std::optional<std::pair<std::uint64_t, std::uint64_t>> IdentityOf(const std::string& name,
                                                                  bool linked_only = false) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || (linked_only && st.st_nlink < 2)) return std::nullopt;
  return std::make_pair(static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino));
}

// The entry of `set` for `id`, or nothing.
template <typename Set, typename Id>
std::optional<size_t> Find(const Set& set, const Id& id) {
  auto it = set.lower_bound({id, 0});
  if (it == set.end() || it->first != id) return std::nullopt;
  return it->second;
}

}  // namespace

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
