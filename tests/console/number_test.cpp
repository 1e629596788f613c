// The Double kind's arithmetic: each result is the exact result rounded once to 56 bits.
#include "console/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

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

// The rounding on the bits against the rounding by arithmetic: every normal value with each of
// the 8 dropped bits' edges (none, just below, at and just above half, all), an odd and an even
// last kept bit, a carry out of the top, each sign and each error side.
TEST(DoubleRounding, BitsAgreeWithArithmetic) {
  const std::uint64_t kept[] = {0x8000000000000000ULL, 0x8000000000000100ULL,
                                0xFFFFFFFFFFFFFF00ULL, 0xC90FDAA22168C200ULL,
                                0xAAAAAAAAAAAAAB00ULL};
  const std::uint64_t dropped[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF};
  // From the smallest normal exponent to the largest, whose carry could overflow.
  const int exponents[] = {-16445, -1000, -64, -1, 0, 1, 30, 64, 16000, 16320};
  int bits_answered = 0;
  for (std::uint64_t high : kept) {
    for (std::uint64_t low : dropped) {
      for (int exponent : exponents) {
        for (long double sign : {1.0L, -1.0L}) {
          const long double v = sign * std::ldexp(static_cast<long double>(high | low), exponent);
          for (int error_sign : {-1, 0, 1}) {
            const std::optional<long double> bits = round56_in_bits(v, error_sign);
            if (!bits) continue;
            ++bits_answered;
            EXPECT_EQ(*bits, round56_by_arithmetic(v, error_sign))
                << std::hexfloat << v << " error sign " << error_sign;
          }
        }
      }
    }
  }
  // Only the largest exponent is left to arithmetic.
  EXPECT_EQ(bits_answered, 5 * 6 * 9 * 2 * 3);
  // Zero, subnormals and infinities are the arithmetic's.
  for (long double v : {0.0L, -0.0L, std::numeric_limits<long double>::denorm_min(),
                        std::numeric_limits<long double>::infinity()}) {
    EXPECT_FALSE(round56_in_bits(v, 0).has_value()) << v;
  }
}

}  // namespace
}  // namespace felt
