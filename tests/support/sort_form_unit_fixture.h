#pragma once

#include <gtest/gtest.h>

#include <string>

#include "env/error.h"
#include "tests/support/scratch_dir.h"

namespace quorvel::testing {

// The message of what run() throws, or "" when it throws nothing. Sets
// *reason, if given, to the system's reason an Error carries ("none" when it
// carries none).
template <typename Run>
std::string ErrorOf(Run run, std::string* reason = nullptr) {
  try {
    run();
  } catch (const Error& e) {
    if (reason != nullptr) *reason = e.reason() ? e.reason()->text : "none";
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A scratch folder for one unit, Unit1.pas, and its backup, Unit1.BAK.
class SortFormUnitTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  std::string unit_ = dir_.File("Unit1.pas");
  std::string backup_ = dir_.File("Unit1.BAK");
};

}  // namespace quorvel::testing
