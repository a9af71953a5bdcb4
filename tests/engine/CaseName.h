#pragma once

#include <gtest/gtest.h>

#include <string>

namespace orbuno::engine {

// Names each case of a parameterized test after its `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace orbuno::engine
