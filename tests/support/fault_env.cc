#include "tests/support/fault_env.h"

namespace quorvel::testing {
namespace {

// A file whose writes and syncs go through the FaultEnv that made it.
class FaultFile final : public WritableFile {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<WritableFile> base)
      : env_(env), base_(std::move(base)) {}

  bool Append(std::string_view data) override {
    if (env_->Hit(Step::kWrite)) {
      // A failing write may still have put part of the data in the file.
      base_->Append(data.substr(0, data.size() / 2));
      return false;
    }
    return base_->Append(data);
  }
  bool Sync() override { return !env_->Hit(Step::kSync) && base_->Sync(); }
  bool Close() override { return base_->Close(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<WritableFile> base_;
};

}  // namespace

std::unique_ptr<WritableFile> FaultEnv::NewTempFile(const std::string& dir,
                                                    const std::string& prefix, unsigned mode,
                                                    std::string* path) {
  if (Hit(Step::kCreate)) return nullptr;
  std::unique_ptr<WritableFile> file = base_->NewTempFile(dir, prefix, mode, path);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(this, std::move(file));
}

}  // namespace quorvel::testing
