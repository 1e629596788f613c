// The golden comparison as a GoogleTest assertion: EXPECT_TRUE(matches_golden(screen, "name"))
// reports the rows that differ. Header only, for the test programs (which link GoogleTest); the
// library itself does not.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/golden.h"

namespace felt::test {

inline ::testing::AssertionResult matches_golden(const Screen& screen, const std::string& name) {
  const std::string differences = golden_differences(screen, name);
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

}  // namespace felt::test
