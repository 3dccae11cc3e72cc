#include "sort_run.h"

#include "backup_name.h"
#include "error.h"
#include "line_order.h"
#include "text_encoding.h"

namespace quorvel {
namespace {

// Permission bits for a unit whose own cannot be read.
constexpr unsigned kDefaultMode = 0644;

// True when both names refer to one file, directly, through a link, or by a
// file system that ignores case.
bool SameFile(Env& env, const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::optional<FileInfo> fa = env.Stat(a);
  std::optional<FileInfo> fb = env.Stat(b);
  return fa && fb && fa->device == fb->device && fa->inode == fb->inode;
}

}  // namespace

SortRun::SortRun(const std::string& file_name, const SortOptions& options)
    : file_name_(file_name), env_(options.env ? *options.env : *Env::Default()) {
  lines_.LoadFromFile(env_, file_name_);
  block_range_ = FindDeclarationBlock(lines_.Entries());
  if (!block_range_) return;
  block_.Reserve(block_range_->size());
  for (size_t i = block_range_->first; i <= block_range_->last; ++i) block_.Append(lines_, i);
  block_.Sort(LineOrder(DetectEncoding(lines_.Entries()), options.natural));
}

std::vector<std::string_view> SortRun::SortedLines() const {
  std::vector<std::string_view> sorted = lines_.Entries();
  if (block_range_) {
    for (size_t k = 0; k < block_.Count(); ++k) sorted[block_range_->first + k] = block_.Get(k);
  }
  return sorted;
}

bool SortRun::ChangesOrder() const {
  if (!block_range_) return false;
  for (size_t k = 0; k < block_.Count(); ++k) {
    if (block_.Get(k) != lines_.Get(block_range_->first + k)) return true;
  }
  return false;
}

void SortRun::Write() {
  const std::string backup = BackupName(file_name_);
  if (SameFile(env_, file_name_, backup)) throw CannotBackUpOntoItself(file_name_);
  std::optional<FileInfo> unit = env_.Stat(file_name_);
  const unsigned mode = unit ? unit->mode : kDefaultMode;

  lines_.SaveToFile(env_, backup, mode);
  for (size_t k = 0; k < block_.Count(); ++k) lines_.Put(block_range_->first + k, block_, k);
  lines_.SaveToFile(env_, file_name_, mode);
}

}  // namespace quorvel
