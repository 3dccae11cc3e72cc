#include "tests/support/fault_env.h"

#include <cerrno>
#include <new>

namespace quorvel::testing {
namespace {

// A file whose operations go through the FaultEnv that made it.
class FaultFile final : public WritableFile {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<WritableFile> base)
      : env_(env), base_(std::move(base)) {}

  Status Append(std::string_view data) override {
    if (env_->Hit(Step::kThrowInWrite)) throw std::bad_alloc();
    if (env_->Hit(Step::kWrite)) {
      // A failing write may still have put part of the data in the file.
      (void)base_->Append(data.substr(0, data.size() / 2));
      return FaultEnv::Fault();
    }
    return base_->Append(data);
  }
  Status Sync() override { return env_->Hit(Step::kSync) ? FaultEnv::Fault() : base_->Sync(); }
  Status Close() override {
    Status closed = base_->Close();  // a failed close still closes
    return env_->Hit(Step::kClose) ? FaultEnv::Fault() : closed;
  }
  Status SetMode(unsigned mode) override { return base_->SetMode(mode); }
  Status SetOwner(const FileOwner& owner) override {
    return env_->Hit(Step::kSetOwner) ? Status::Failure({EPERM, "Operation not permitted"})
                                      : base_->SetOwner(owner);
  }

 private:
  FaultEnv* env_;
  std::unique_ptr<WritableFile> base_;
};

}  // namespace

Status FaultEnv::Fault() { return Status::Failure({EIO, kFaultReason}); }

Status FaultEnv::ReadFile(const std::string& name, std::string* contents, FileInfo* info) {
  Status status = base_->ReadFile(name, contents, info);
  if (!status.ok()) return status;
  if (Hit(Step::kShortRead)) contents->resize(contents->size() / 2);
  if (Hit(Step::kGrownRead)) contents->push_back('x');
  return status;
}

Status FaultEnv::NewTempFile(const std::string& dir, const std::string& prefix,
                             std::unique_ptr<WritableFile>* file, std::string* path) {
  if (Hit(Step::kCreate)) return Fault();
  std::unique_ptr<WritableFile> base;
  Status status = base_->NewTempFile(dir, prefix, &base, path);
  if (!status.ok()) return status;
  *file = std::make_unique<FaultFile>(this, std::move(base));
  return status;
}

std::optional<FileInfo> FaultEnv::Stat(const std::string& name, Links links) {
  if (doomed_.erase(name) == 1) (void)base_->RemoveFile(name);
  std::optional<FileInfo> info = base_->Stat(name, links);
  if (info && changed_.count(name) == 1) info->modified_ns += 1;
  return info;
}

}  // namespace quorvel::testing
