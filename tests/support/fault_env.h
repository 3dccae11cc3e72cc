#pragma once

#include <memory>
#include <set>
#include <string>

#include "sort/env.h"

namespace quorvel::testing {

// The operations a FaultEnv can make fail.
enum class Step {
  kCreate,        // NewTempFile fails
  kSetOwner,      // WritableFile::SetOwner fails (as for an unprivileged process)
  kWrite,         // Append writes half its data, then fails
  kThrowInWrite,  // Append throws std::bad_alloc, as producing the text might
  kSync,
  kClose,
  kRename,
  kSyncDir,
  kShortRead,  // ReadFile returns half the file, as from a file cut short meanwhile
  kGrownRead,  // ReadFile returns a byte more than the file's size, as from a file that grew
};

// The system's reason that each failure of a FaultEnv carries.
inline constexpr const char* kFaultReason = "Input/output error";

// An Env that passes everything to another Env, except that it fails the
// n-th occurrence (counting from 1) of one step, once, and that it can make
// chosen files look changed or gone when they are next described.
class FaultEnv final : public Env {
 public:
  explicit FaultEnv(Env* base) : base_(base) {}

  // Makes the n-th occurrence of `step` fail.
  void FailAt(Step step, int n) {
    step_ = step;
    remaining_ = n;
  }
  // True once the planned failure has happened.
  bool Failed() const { return remaining_ == 0; }

  // Makes Stat describe `name` with a later modification time, as after an
  // editor saved it.
  void ChangeStatOf(const std::string& name) { changed_.insert(name); }
  // Removes `name` just before it is next described by Stat.
  void RemoveBeforeStat(const std::string& name) { doomed_.insert(name); }

  Status ReadFile(const std::string& name, std::string* contents, FileInfo* info) override;
  Status NewTempFile(const std::string& dir, const std::string& prefix,
                     std::unique_ptr<WritableFile>* file, std::string* path) override;
  Status RenameFile(const std::string& from, const std::string& to) override {
    return Hit(Step::kRename) ? Fault() : base_->RenameFile(from, to);
  }
  Status RemoveFile(const std::string& name) override { return base_->RemoveFile(name); }
  std::optional<FileInfo> Stat(const std::string& name, Links links) override;
  std::string ResolveLinks(const std::string& name) override { return base_->ResolveLinks(name); }
  Status SyncDir(const std::string& dir) override {
    return Hit(Step::kSyncDir) ? Fault() : base_->SyncDir(dir);
  }

  // True when this occurrence of `step` is the one to fail.
  bool Hit(Step step) { return step == step_ && remaining_ > 0 && --remaining_ == 0; }
  // The failure a fault returns.
  static Status Fault();

 private:
  Env* base_;
  Step step_ = Step::kCreate;
  int remaining_ = -1;
  std::set<std::string> changed_;
  std::set<std::string> doomed_;
};

}  // namespace quorvel::testing
