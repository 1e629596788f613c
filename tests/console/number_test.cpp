// The Double kind's arithmetic: each result is the exact result rounded once to 56 bits.
#include "console/number.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/error.h"
#include "console/number_format.h"

namespace felt {
namespace {

constexpr long double kTwoTo56 = 72057594037927936.0L;

// Each case has an exact result whose rounding to 64 bits lands on a halfway point between two
// 56-bit neighbours; rounding that again would go the wrong way.
TEST(DoubleArithmetic, RoundsTheExactResultOnce) {
  const Double big = Double::from_long_double(kTwoTo56);
  // 2^56 + 1 + 2^-10 lies just above the halfway point 2^56 + 1.
  EXPECT_EQ((big + Double::from_long_double(1.0009765625L)).value(), kTwoTo56 + 2);
  EXPECT_EQ((big - Double::from_long_double(-1.0009765625L)).value(), kTwoTo56 + 2);
  EXPECT_EQ((-big - Double::from_long_double(1.0009765625L)).value(), -kTwoTo56 - 2);

  const Double a = text_to_double("48227080084976845");
  const Double b = text_to_double("60080952453246034");
  EXPECT_EQ((a * b).value(), text_to_double("2897528905544382561491898926628864").value());

  const Double c = text_to_double("56467321542498735");
  const Double d = text_to_double("39416909726965308");
  EXPECT_EQ((c / d).value(), std::ldexp(51613626744246795.0L, -55));
}

TEST(DoubleArithmetic, HalfwayResultsGoToEven) {
  const Double big = Double::from_long_double(kTwoTo56);
  EXPECT_EQ((big + Double(1)).value(), kTwoTo56);
  EXPECT_EQ((big + Double(3)).value(), kTwoTo56 + 4);
  EXPECT_EQ(Double::from_long_double(kTwoTo56 + 1).value(), kTwoTo56);
  EXPECT_EQ(Double::from_long_double(kTwoTo56 + 3).value(), kTwoTo56 + 4);
}

TEST(DoubleArithmetic, ConversionsAreExact) {
  EXPECT_EQ(Double(-32768).value(), -32768.0L);
  EXPECT_EQ(Double(Single{0.1F}).value(), static_cast<long double>(0.1F));
  EXPECT_EQ((-Double(5)).value(), -5.0L);
}

TEST(DoubleArithmetic, DivisionByZeroIsErrorEleven) {
  int number = 0;
  try {
    Double(1) / Double(0);
  } catch (const RunTimeError& e) {
    number = e.number;
  }
  EXPECT_EQ(number, kDivisionByZero);
}

}  // namespace
}  // namespace felt
