#pragma once

// The outcome of an Env operation, with the system's reason for a failure.

#include <optional>
#include <string>
#include <utility>

namespace quorvel {

// Why a file-system operation failed, in the system's own terms.
struct SystemReason {
  int code = 0;      // errno, or GetLastError() on Windows; 0 when the system gave none
  std::string text;  // the system's description, such as "No such file or directory"
};

// The outcome of one Env operation: success, or a failure with its reason.
class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A failure for `reason`.
  static Status Failure(SystemReason reason) { return Status(std::move(reason)); }

  // True on success.
  bool ok() const { return !reason_.has_value(); }
  // The reason for a failure; nothing on success.
  const std::optional<SystemReason>& reason() const { return reason_; }

 private:
  explicit Status(SystemReason reason) : reason_(std::move(reason)) {}
  std::optional<SystemReason> reason_;
};

}  // namespace quorvel
