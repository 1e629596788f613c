// Pacing: FELT_PACE scales every wait, 0 removes them, and nonsense leaves the normal pace.
#include "console/pause.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace felt {
namespace {

class PaceVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = getenv("FELT_PACE")) saved_ = v;
  }
  void TearDown() override {
    if (saved_) setenv("FELT_PACE", saved_->c_str(), 1);
    else unsetenv("FELT_PACE");
  }
  std::optional<std::string> saved_;
};

TEST_F(PaceVariable, ReadsANonNegativeNumberAndIgnoresAnythingElse) {
  struct Case {
    const char* text;  // nullptr: unset
    double factor;
  };
  const Case kCases[] = {
      {nullptr, 1.0}, {"", 1.0},      {"0", 0.0},     {"2.5", 2.5},  {"0.1", 0.1},
      {"-1", 1.0},    {"fast", 1.0},  {"2x", 1.0},    {"inf", 1.0},  {"nan", 1.0},
      {"1e999", 1.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text == nullptr ? "(unset)" : c.text);
    if (c.text == nullptr) unsetenv("FELT_PACE");
    else setenv("FELT_PACE", c.text, 1);
    EXPECT_EQ(Pacing::from_environment().factor, c.factor);
  }
}

TEST(Pacing, ScalesDurations) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(Pacing{}.scale(nanoseconds(1234)), nanoseconds(1234));
  EXPECT_EQ(Pacing{0}.scale(nanoseconds(1234)), nanoseconds(0));
  EXPECT_EQ(Pacing{2.5}.scale(nanoseconds(1000)), nanoseconds(2500));
  EXPECT_EQ(Pacing{0.5}.scale(nanoseconds(3)), nanoseconds(2));  // rounded, not cut
  EXPECT_GT(Pacing{1e300}.scale(nanoseconds(1000)), nanoseconds(0));  // no overflow to negative
}

TEST(CountDuration, ASingleCountIsTheSlowerKind) {
  EXPECT_GT(count_duration(CounterKind::integer).count(), 0);
  EXPECT_GT(count_duration(CounterKind::single), count_duration(CounterKind::integer));
}

}  // namespace
}  // namespace felt
