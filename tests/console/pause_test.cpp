// Pacing: the pace scales every wait, and 0 removes them.
#include "console/pause.h"

#include <gtest/gtest.h>

namespace felt {
namespace {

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
