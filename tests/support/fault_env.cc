/*
 * Injects one planned failure into file operations that otherwise go to a real Env. FailAt stores
 * a step and a number; each operation then asks Hit or HitFile whether its turn has come, and the
 * answer uses the plan up. Files made here are wrapped and numbered, and the wrapper puts its
 * questions to the same FaultEnv, so the plan is shared by environment and files under one mutex.
 * Hooks and calls to the base run with that mutex released.
 */
#include "tests/support/fault_env.h"

#include <cerrno>
#include <new>

namespace quorvel::testing {
namespace {

// A file whose operations go through the FaultEnv that made it.
class FaultFile final : public WritableFile {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<WritableFile> base, int number)
      : env_(env), base_(std::move(base)), number_(number) {}

  Status Append(std::string_view data) override {
    // The hook runs after TakeWritingHook has let go of the mutex, so it may itself call the
    // FaultEnv.
    if (std::function<void()> hook = env_->TakeWritingHook(number_)) hook();
    if (env_->HitFile(Step::kThrowInWrite, number_)) throw std::bad_alloc();
    // At most one of the two can match, since a single step is planned at a time. With 5 bytes of
    // data, the first 2 reach the file before the failure.
    if (env_->HitFile(Step::kWrite, number_) || env_->Hit(Step::kAnyWrite)) {
      // A failing write may still have put part of the data in the file.
      (void)base_->Append(data.substr(0, data.size() / 2));
      return FaultEnv::Fault();
    }
    return base_->Append(data);
  }
  Status Sync() override {
    return env_->HitFile(Step::kSync, number_) ? FaultEnv::Fault() : base_->Sync();
  }
  Status Close() override {
    Status closed = base_->Close();  // a failed close still closes
    return env_->HitFile(Step::kClose, number_) ? FaultEnv::Fault() : closed;
  }
  Status SetMode(unsigned mode) override { return base_->SetMode(mode); }
  Status SetGroup(std::uint64_t group) override {
    // This depends on an earlier SetOwner call; without one the group is passed on to the base.
    return owner_refused_ ? Status::Failure({EPERM, "Operation not permitted"})
                          : base_->SetGroup(group);
  }
  std::vector<std::string> KeepAttributesOf(const std::string& source) override {
    if (env_->HitFile(Step::kKeepAttributes, number_)) {
      return {"the access control list and extended attributes"};
    }
    return base_->KeepAttributesOf(source);
  }
  bool GrantsMoreThan(const std::string& source) override { return base_->GrantsMoreThan(source); }
  Status SetOwner(const FileOwner& owner) override {
    owner_refused_ = env_->HitFile(Step::kSetOwner, number_);
    return owner_refused_ ? Status::Failure({EPERM, "Operation not permitted"})
                          : base_->SetOwner(owner);
  }

 private:
  FaultEnv* env_;
  std::unique_ptr<WritableFile> base_;
  int number_;                  // this file was the number_-th made
  bool owner_refused_ = false;  // by kSetOwner, and so the group too
};

}  // namespace

Status FaultEnv::Fault() { return Status::Failure({EIO, kFaultReason}); }

bool FaultEnv::Hit(Step step) {
  std::lock_guard lock(mutex_);
  // The order of the tests matters: other steps must not count down. After FailAt(kSyncDir, 2) the
  // first SyncDir takes remaining_ from 2 to 1 and passes, the second takes it to 0 and fails, and
  // later ones stop at remaining_ > 0.
  return step == step_ && remaining_ > 0 && --remaining_ == 0;
}

bool FaultEnv::HitFile(Step step, int file) {
  std::lock_guard lock(mutex_);
  // Here remaining_ is compared with the file's number, not counted down: after FailAt(kSync, 3),
  // syncs of files 1 and 2 leave it at 3. Setting it to 0 ends the plan, as file numbers start at
  // 1.
  if (step != step_ || remaining_ != file) return false;
  remaining_ = 0;
  return true;
}

Status FaultEnv::ReadFile(const std::string& name, std::string* contents, FileInfo* info) {
  Status status = base_->ReadFile(name, contents, info);
  if (!status.ok()) return status;
  // Only reads that succeeded in the base count as occurrences. `info` stays as the base filled
  // it, so it still describes the whole file.
  if (Hit(Step::kShortRead)) contents->resize(contents->size() / 2);
  if (Hit(Step::kGrownRead)) contents->push_back('x');
  return status;
}

Status FaultEnv::ReadAndHold(const std::string& name, std::string* contents, FileInfo* info,
                             std::unique_ptr<FileHold>* hold) {
  Status status = base_->ReadAndHold(name, contents, info, hold);
  if (!status.ok()) return status;
  if (Hit(Step::kShortRead)) contents->resize(contents->size() / 2);
  if (Hit(Step::kGrownRead)) contents->push_back('x');
  return status;
}

std::function<void()> FaultEnv::TakeWritingHook(int file) {
  std::lock_guard lock(mutex_);
  if (file != writing_file_ || !while_writing_) return nullptr;
  // No file has number 0, so this is what makes the hook run once; a moved-from std::function need
  // not be empty.
  writing_file_ = 0;
  return std::move(while_writing_);
}

Status FaultEnv::PutInPlace(const std::string& from, const std::string& to,
                            const FileInfo* expected, FileHold* hold, bool* replaced) {
  std::function<void()> hook;
  bool doomed, changed;
  {
    std::lock_guard lock(mutex_);
    // The hook is copied, not moved, because it runs at each such replacement. The doomed mark is
    // used up here, even if kRename then fails, while the changed mark stays.
    if (expected) hook = before_replace_;
    doomed = doomed_.erase(to) == 1;
    changed = changed_.count(to) == 1;
  }
  if (hook) hook();
  if (Hit(Step::kRename)) {
    *replaced = false;
    (void)base_->RemoveFile(from);
    return Fault();
  }
  if (doomed) {
    if (hold) hold->Release();  // which on Windows would stop the removal
    (void)base_->RemoveFile(to);
  }
  if (changed && expected) {
    FileInfo older = *expected;  // what the unit is now is newer than this
    // If `expected` says 1000, the base is given 999, and the file on disk, still at 1000, looks
    // newer than the caller's version.
    older.modified_ns -= 1;
    return base_->PutInPlace(from, to, &older, hold, replaced);
  }
  return base_->PutInPlace(from, to, expected, hold, replaced);
}

Status FaultEnv::NewTempFile(const std::string& dir, const std::string& prefix,
                             std::unique_ptr<WritableFile>* file, std::string* path) {
  // A creation that fails, here or in the base, uses up no file number.
  if (Hit(Step::kCreate)) return Fault();
  std::unique_ptr<WritableFile> base;
  Status status = base_->NewTempFile(dir, prefix, &base, path);
  if (!status.ok()) return status;
  int number;
  {
    std::lock_guard lock(mutex_);
    number = ++files_made_;
  }
  *file = std::make_unique<FaultFile>(this, std::move(base), number);
  return status;
}

std::optional<FileInfo> FaultEnv::Stat(const std::string& name, Links links) {
  bool doomed, changed;
  {
    std::lock_guard lock(mutex_);
    doomed = doomed_.erase(name) == 1;
    changed = changed_.count(name) == 1;
  }
  if (doomed) (void)base_->RemoveFile(name);
  std::optional<FileInfo> info = base_->Stat(name, links);
  // The shift is added to a fresh answer from the base, so repeated calls give the same time, not
  // a growing one.
  if (info && changed) info->modified_ns += 1;
  return info;
}

}  // namespace quorvel::testing
