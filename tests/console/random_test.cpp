// The generator must give its known sequence bit for bit; the clock text must round and
// carry the way the seed expects.
#include "console/random.h"

#include <gtest/gtest.h>

namespace felt {
namespace {

TEST(RandomUnit, FirstResultsFromTheStartingState) {
  struct Case {
    double value;
    std::uint32_t state;
  };
  constexpr Case kCases[] = {
      {0.16776585578918457, 2814644},
      {0.1780800223350525, 2987687},
      {0.5438050031661987, 9123534},
      {0.44412761926651, 7451225},
      {0.18816709518432617, 3156920},
  };
  Random random;
  ASSERT_EQ(random.state(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(static_cast<double>(random.random_unit()), kCases[i].value);
    EXPECT_EQ(random.state(), kCases[i].state);
  }
}

TEST(RandomUnit, ValueIsTheStateOver2To24) {
  Random random;
  random.set_state(0xFFFFFF);
  const Single v = random.random_unit();
  EXPECT_EQ(static_cast<double>(v), random.state() / 16777216.0);
}

// The whole period: every state once, and not one result reaches 1.
TEST(RandomUnit, FullPeriodStaysBelowOne) {
  Random random;
  Single largest = 0;
  std::uint32_t steps = 0;
  do {
    largest = std::max(largest, random.random_unit());
    ++steps;
  } while (random.state() != 5 && steps <= (1u << 24));
  EXPECT_EQ(steps, 1u << 24);
  EXPECT_LT(largest, 1.0f);
  EXPECT_EQ(static_cast<double>(largest), 16777215.0 / 16777216.0);
}

TEST(SeedRandom, ReplacesTheMiddleAndHighBytes) {
  struct Case {
    std::uint32_t before;
    Int16 seed;
    std::uint32_t after;
  };
  constexpr Case kCases[] = {
      {3156920, 1234, 316088},      // bytes 184, 210, 4
      {5, -1, 16776965},            // two's complement: bytes 5, 255, 255
      {5, 0, 5},
      {5, 5959, 5 + 256 * 5959},    // the largest clock seed
      {0xABCDEF, -32768, 0x8000EF},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seed);
    Random random;
    random.set_state(c.before);
    random.seed_random(c.seed);
    EXPECT_EQ(random.state(), c.after);
  }
}

TEST(SeedRandom, DoesNotAdvanceAndTheSequenceGoesOnFromTheNewState) {
  Random random;
  for (int i = 0; i < 5; ++i) random.random_unit();
  random.seed_random(1234);
  EXPECT_EQ(random.state(), 316088u);
  EXPECT_EQ(static_cast<double>(random.random_unit()), 0.17588204145431519);
}

TEST(TimeOfDayText, RoundsHalfSecondsUpWithCarries) {
  struct Case {
    LocalTime time;
    const char* text;
  };
  const Case kCases[] = {
      {{12, 34, 56, 0}, "12:34:56"},
      {{12, 34, 56, 49}, "12:34:56"},   // below a half: down
      {{12, 34, 56, 50}, "12:34:57"},   // a half: up
      {{12, 34, 59, 50}, "12:35:00"},   // carry into the minutes
      {{12, 59, 59, 99}, "13:00:00"},   // and the hours
      {{23, 59, 59, 50}, "00:00:00"},   // and past midnight
      {{0, 0, 0, 0}, "00:00:00"},
      {{9, 5, 3, 0}, "09:05:03"},       // leading zeros
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(time_of_day_text(c.time), c.text) << c.time.hours << ':' << c.time.minutes << ':'
                                                << c.time.seconds << '.' << c.time.hundredths;
  }
}

}  // namespace
}  // namespace felt
