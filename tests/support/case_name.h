#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quorvel::testing {

// Names each case of a parameterised test after its `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& c) const {
    return c.param.name;
  }
};

}  // namespace quorvel::testing
