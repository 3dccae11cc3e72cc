#pragma once

#include <memory>
#include <string>

#include "sort/env.h"

namespace quorvel::testing {

// The steps of a write that a FaultEnv can make fail.
enum class Step { kCreate, kWrite, kSync, kRename };

// An Env that passes everything to another Env, except that it fails the
// n-th occurrence (counting from 1) of one step, once.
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

  bool ReadFile(const std::string& name, std::string* contents) override {
    return base_->ReadFile(name, contents);
  }
  std::unique_ptr<WritableFile> NewTempFile(const std::string& dir, const std::string& prefix,
                                            unsigned mode, std::string* path) override;
  bool RenameFile(const std::string& from, const std::string& to) override {
    return !Hit(Step::kRename) && base_->RenameFile(from, to);
  }
  bool RemoveFile(const std::string& name) override { return base_->RemoveFile(name); }
  std::optional<FileInfo> Stat(const std::string& name) override { return base_->Stat(name); }
  std::string ResolveLinks(const std::string& name) override { return base_->ResolveLinks(name); }
  void SyncDir(const std::string& dir) override { base_->SyncDir(dir); }

  // True when this occurrence of `step` is the one to fail.
  bool Hit(Step step) { return step == step_ && remaining_ > 0 && --remaining_ == 0; }

 private:
  Env* base_;
  Step step_ = Step::kCreate;
  int remaining_ = -1;
};

}  // namespace quorvel::testing
