#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "env/env.h"

namespace quorvel::testing {

// The operations a FaultEnv can make fail.
enum class Step {
  kCreate,          // NewTempFile fails
  kSetOwner,        // WritableFile::SetOwner fails, and then SetGroup (as for a user
                    //   outside the group)
  kWrite,           // Append writes half its data, then fails
  kAnyWrite,        // as kWrite, on the n-th Append counted across every file made
  kThrowInWrite,    // Append throws std::bad_alloc, as producing the text might
  kKeepAttributes,  // KeepAttributesOf keeps nothing (as when the unit cannot be opened)
  kSync,
  kClose,
  kRename,  // RenameFile or PutInPlace fails, `from` removed
  kSyncDir,
  kShortRead,  // ReadFile returns half the file, as from a file cut short meanwhile
  kGrownRead,  // ReadFile returns a byte more than the file's size, as from a file that grew
};

// The system's reason that each failure of a FaultEnv carries.
inline constexpr const char* kFaultReason = "Input/output error";

// An Env that passes everything to another Env, except that it fails one
// step, once, and that it can make chosen files look changed or gone when they
// are next described. Safe to use from several threads at once.
class FaultEnv final : public Env {
 public:
  explicit FaultEnv(Env* base) : base_(base) {}

  // Makes `step` fail on the n-th file made (counting from 1), the first time
  // it is taken there, for the steps of a file (kSetOwner, kKeepAttributes, kWrite,
  // kThrowInWrite, kSync, kClose: files may be written at the same time);
  // else the n-th occurrence of `step`. With n = 0 nothing fails.
  void FailAt(Step step, int n) {
    std::lock_guard lock(mutex_);
    step_ = step;
    remaining_ = n;
  }
  // True once the planned failure has happened.
  bool Failed() const {
    std::lock_guard lock(mutex_);
    return remaining_ == 0;
  }

  // Makes Stat describe `name` with a later modification time, as after an
  // editor saved it.
  void ChangeStatOf(const std::string& name) {
    std::lock_guard lock(mutex_);
    changed_.insert(name);
  }
  // Removes `name` just before it is next described by Stat or replaced.
  void RemoveBeforeStat(const std::string& name) {
    std::lock_guard lock(mutex_);
    doomed_.insert(name);
  }
  // Runs `hook` each time a file is about to be replaced through
  // PutInPlace with an expected version (the unit, not its backup), in the
  // last instant before the real one begins: as another program saving it.
  void BeforeReplace(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    before_replace_ = std::move(hook);
  }
  // Runs `hook` on the first Append to the `file`-th file made (counting
  // from 1), before it is appended: a temporary file then exists.
  void WhileWriting(int file, std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    writing_file_ = file;
    while_writing_ = std::move(hook);
  }
  // The hook WhileWriting set for the `file`-th file made, once; else null.
  std::function<void()> TakeWritingHook(int file);

  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override;
  Status ReadAndHold(const std::string& name, std::string* contents, FileInfo* info,
                     std::unique_ptr<FileHold>* hold) override;
  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override;
  Status RenameFile(const std::string& from, const std::string& to) override {
    return Hit(Step::kRename) ? Fault() : base_->RenameFile(from, to);
  }
  // The hook of BeforeReplace, then kRename's fault, ChangeStatOf and
  // RemoveBeforeStat for `to`, then the base's.
  Status PutInPlace(const std::string& from, const std::string& to, const FileInfo* expected,
                    FileHold* hold, bool* replaced) override;
  Status RemoveFile(const std::string& name) override { return base_->RemoveFile(name); }
  std::optional<FileInfo> Stat(const std::string& name, Links links) override;
  std::string ResolveLinks(const std::string& name) override { return base_->ResolveLinks(name); }
  Status OpenDirectory(const std::string& name, std::unique_ptr<Directory>* directory) override {
    return base_->OpenDirectory(name, directory);
  }
  Status SyncDir(const std::string& dir) override {
    return Hit(Step::kSyncDir) ? Fault() : base_->SyncDir(dir);
  }

  // True when this occurrence of `step` is the one to fail.
  bool Hit(Step step);
  // True when `step`, taken on the file-th file made, is the one to fail.
  bool HitFile(Step step, int file);
  // The failure a fault returns.
  static Status Fault();

 private:
  Env* base_;
  mutable std::mutex mutex_;  // guards the rest
  Step step_ = Step::kCreate;
  int remaining_ = -1;
  int files_made_ = 0;
  std::set<std::string> changed_;
  std::set<std::string> doomed_;
  std::function<void()> before_replace_;
  int writing_file_ = 0;
  std::function<void()> while_writing_;
};

}  // namespace quorvel::testing
