#pragma once

// A WritableFile in memory, whose bytes go to a sink: a string, a stream.

#include <string_view>
#include <utility>

#include "env/env.h"

namespace quorvel {

// Hands the bytes of each Append to `sink(std::string_view)`. There is
// nothing to sync, close, or give a mode or owner, so those succeed at once;
// no call fails (a stream's failure is the stream's to tell).
template <typename Sink>
class SinkFile final : public WritableFile {
 public:
  explicit SinkFile(Sink sink) : sink_(std::move(sink)) {}
  Status Append(std::string_view data) override {
    sink_(data);
    return {};
  }
  Status Sync() override { return {}; }
  Status Close() override { return {}; }
  Status SetMode(unsigned) override { return {}; }
  Status SetOwner(const FileOwner&) override { return {}; }

 private:
  Sink sink_;
};

}  // namespace quorvel
