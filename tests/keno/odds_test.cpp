// Keno returns: the counting of draws, and the money as the game's own payouts give it, checked
// against figures worked out by hand and against the same chances counted from the other side.
#include <gtest/gtest.h>

#include <cmath>

#include "keno/odds.h"

namespace felt::keno {
namespace {

// C(n, k) in floating point, enough for the cross-check below.
double comb(int n, int k) {
  double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

TEST(KenoOdds, DrawCountsCoverEveryDraw) {
  EXPECT_EQ(draws_total(), 3535316142212174320ULL);  // C(80, 20)
  for (int spots = 1; spots <= kSlots; ++spots) {
    std::uint64_t sum = 0;
    for (int hits = 0; hits <= spots; ++hits) sum += draws_catching(spots, hits);
    EXPECT_EQ(sum, draws_total()) << spots << " spots";
  }
}

// The chance of k hits counted from the marked side: choose which k of the n spots are among the
// 20 drawn, out of all ways to mark n of 80: C(20, k) C(60, n - k) / C(80, n).
TEST(KenoOdds, CatchChancesMatchTheMarkedSideCount) {
  for (int spots = 1; spots <= kSlots; ++spots) {
    const SpotCountOdds odds = spot_count_odds(spots);
    for (int hits = 0; hits <= spots; ++hits) {
      const double expected = comb(20, hits) * comb(60, spots - hits) / comb(80, spots);
      EXPECT_NEAR(odds.catch_chance[hits], expected, 1e-12 * std::max(1.0, expected))
          << spots << " spots, " << hits << " hits";
    }
  }
}

TEST(KenoOdds, ReturnsWorkedByHand) {
  struct Case {
    int spots;
    double at_1;
    double at_20;
    const char* why;
  };
  const Case cases[] = {
      // One spot is caught 20 times in 80 and pays 3: 3 x 1/4.
      {1, 0.75, 0.75, "3 x 1/4"},
      // Two spots both caught: C(20,2)/C(80,2) = 190/3160, paid 12.
      {2, 12.0 * 190 / 3160, 12.0 * 190 / 3160, "12 x 190/3160"},
      // Three spots: 2 hits pay 1, 3 hits pay 42; over C(80,3) = 82160 markings.
      {3, (1.0 * 190 * 60 + 42.0 * 1140) / 82160, (1.0 * 190 * 60 + 42.0 * 1140) / 82160,
       "(190x60 + 42x1140) / 82160"},
  };
  for (const Case& c : cases) {
    const SpotCountOdds odds = spot_count_odds(c.spots);
    EXPECT_NEAR(odds.return_at_1, c.at_1, 1e-12) << c.why;
    EXPECT_NEAR(odds.return_at_20, c.at_20, 1e-12) << c.why;
    EXPECT_DOUBLE_EQ(return_per_dollar(c.spots, 1), odds.return_at_1) << c.why;
  }
}

// At 20 dollars the 25000 cap cuts every prize above 1250 per dollar; the return falls by the
// chance of each such catch times what the cap takes away.
TEST(KenoOdds, CapLowersTheReturnAtTwentyDollars) {
  // Eight of eight: 18000 per dollar, capped to 1250 at 20 dollars. Seven of eight: 1650 -> 1250.
  const double p8 = comb(20, 8) / comb(80, 8);
  const double p7 = comb(20, 7) * comb(60, 1) / comb(80, 8);
  const SpotCountOdds eight = spot_count_odds(8);
  EXPECT_NEAR(eight.return_at_1 - eight.return_at_20, p8 * (18000 - 1250) + p7 * (1650 - 1250), 1e-12);

  // Nothing on the five-spot row reaches the cap (820 x 20 = 16400): the same at both bets.
  const SpotCountOdds five = spot_count_odds(5);
  EXPECT_DOUBLE_EQ(five.return_at_1, five.return_at_20);

  // Between the two, a 2-dollar bet already loses part of the eight-of-eight prize (36000 -> 25000).
  EXPECT_NEAR(return_per_dollar(8, 1) - return_per_dollar(8, 2), p8 * (18000 - 12500), 1e-12);
}

TEST(KenoOdds, PaidAndTopChances) {
  // One spot: paid only when caught, and that is also its top prize.
  const SpotCountOdds one = spot_count_odds(1);
  EXPECT_DOUBLE_EQ(one.paid_chance, 0.25);
  EXPECT_DOUBLE_EQ(one.top_chance, 0.25);
  // Thirteen spots: the top prize of 25000 is paid for 12 and for 13 hits alike.
  const double p12 = comb(20, 12) * comb(60, 1) / comb(80, 13);
  const double p13 = comb(20, 13) / comb(80, 13);
  EXPECT_NEAR(spot_count_odds(13).top_chance, p12 + p13, 1e-20);
  // Six spots are paid from 3 hits up.
  double six_paid = 0;
  for (int hits = 3; hits <= 6; ++hits) six_paid += comb(20, hits) * comb(60, 6 - hits) / comb(80, 6);
  EXPECT_NEAR(spot_count_odds(6).paid_chance, six_paid, 1e-12);
}

TEST(KenoOdds, NoBetReturnsNothing) { EXPECT_EQ(return_per_dollar(4, 0), 0.0); }

}  // namespace
}  // namespace felt::keno
