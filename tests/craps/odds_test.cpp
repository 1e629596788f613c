// The computed returns of the bet spots, against figures worked out by hand from what the table
// pays. Per dollar; a negative figure is what the house keeps.
#include <gtest/gtest.h>

#include "console/console.h"
#include "craps/craps.h"
#include "craps/odds.h"
#include "craps/roll_core.h"
#include "craps/tables.h"
#include "testing/headless_backend.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps {
namespace {

constexpr int kComingOut = 0, k4_10 = 1, k5_9 = 2, k6_8 = 3;

// The shooter cycle: one come-out, then with chance P(point) rolls until the point or a 7. Per
// come-out that is 1 + 2(3/36)/(9/36) + 2(4/36)/(10/36) + 2(5/36)/(11/36) = 557/165 rolls, of
// which the point rolls split as 110, 132 and 150 in 165ths.
TEST(CrapsOdds, ShooterCycleShares) {
  const auto share = shooter_shares();
  EXPECT_NEAR(share[kComingOut], 165.0 / 557, 1e-12);
  EXPECT_NEAR(share[k4_10], 110.0 / 557, 1e-12);
  EXPECT_NEAR(share[k5_9], 132.0 / 557, 1e-12);
  EXPECT_NEAR(share[k6_8], 150.0 / 557, 1e-12);
}

struct Case {
  Spot spot;
  double per_roll;      // the same in every shooter situation for these bets
  double per_decision;
  double rolls_per_decision;
  const char* why;
};

// Bets that do not care about the point: each roll is the same whatever the shooter's situation.
TEST(CrapsOdds, BetsIndependentOfThePoint) {
  const Case cases[] = {
      // Field: 2 pays +2, 12 pays +3, 3 4 9 10 11 (14 ways) +1, 5 6 7 8 (20 ways) -1.
      {Spot::field, (2 + 3 + 14 - 20) / 36.0, -1 / 36.0, 1, "field: (2 + 3 + 14 - 20) / 36"},
      // Any Seven: charged 1, credited 6 on a 7: +5 six times, -1 thirty times.
      {Spot::any_seven, 0, 0, 1, "any seven: (6 x 5 - 30) / 36"},
      // Any Craps: +8 on 4 ways, -1 on 32.
      {Spot::any_craps, 0, 0, 1, "any craps: (4 x 8 - 32) / 36"},
      // Any Three: +15 on 2 ways, -1 on 34.
      {Spot::any_three, -4 / 36.0, -4 / 36.0, 1, "any three: (2 x 15 - 34) / 36"},
      {Spot::any_eleven, -4 / 36.0, -4 / 36.0, 1, "any eleven: (2 x 15 - 34) / 36"},
      // Snake Eyes and Box Cars: +30 once, -1 35 times.
      {Spot::snake_eyes, -5 / 36.0, -5 / 36.0, 1, "snake eyes: (30 - 35) / 36"},
      {Spot::box_cars, -5 / 36.0, -5 / 36.0, 1, "box cars: (30 - 35) / 36"},
      // Place 6: 6 pays 1.2 less a commission of 5% of the stake (+1.15, 5 ways), 7 loses 1
      // (6 ways); the bet is decided on 11 of 36 rolls.
      {Spot::place6, (5 * 1.15 - 6) / 36, (5 * 1.15 - 6) / 11, 36 / 11.0, "place 6: (5 x 1.15 - 6)"},
      {Spot::place8, (5 * 1.15 - 6) / 36, (5 * 1.15 - 6) / 11, 36 / 11.0, "place 8: (5 x 1.15 - 6)"},
      // Place 4: +1.95 on 3 ways, -1 on 6.
      {Spot::place4, (3 * 1.95 - 6) / 36, (3 * 1.95 - 6) / 9, 36 / 9.0, "place 4: (3 x 1.95 - 6)"},
      // Place 5: +1.45 on 4 ways, -1 on 6.
      {Spot::place5, (4 * 1.45 - 6) / 36, (4 * 1.45 - 6) / 10, 36 / 10.0, "place 5: (4 x 1.45 - 6)"},
      // Lay 4: a 7 pays half less 5% (+0.45, 6 ways), a 4 costs the stake and 5% (3 ways).
      {Spot::lay4, (6 * 0.45 - 3 * 1.05) / 36, (6 * 0.45 - 3 * 1.05) / 9, 36 / 9.0, "lay 4"},
      // Lay 6: +0.45 on 6 ways, -1.05 on 5.
      {Spot::lay6, (6 * 0.45 - 5 * 1.05) / 36, (6 * 0.45 - 5 * 1.05) / 11, 36 / 11.0, "lay 6"},
      // Big Six: +1 on 5 ways, -1 on 6, decided on 11.
      {Spot::big_six, -1 / 36.0, -1 / 11.0, 36 / 11.0, "big six: (5 - 6)"},
      {Spot::big_eight, -1 / 36.0, -1 / 11.0, 36 / 11.0, "big eight: (5 - 6)"},
      // Hardway Four: +8 on 2+2 (1 way), -1 on an easy 4 (2 ways) or a 7 (6 ways).
      {Spot::hard_four, 0, 0, 36 / 9.0, "hard four: (8 - 8)"},
      {Spot::hard_ten, 0, 0, 36 / 9.0, "hard ten: (8 - 8)"},
      // Hardway Six: +10 on 3+3, -1 on an easy 6 (4 ways) or a 7.
      {Spot::hard_six, 0, 0, 36 / 11.0, "hard six: (10 - 10)"},
      {Spot::hard_eight, 0, 0, 36 / 11.0, "hard eight: (10 - 10)"},
  };
  for (const Case& c : cases) {
    const SpotOdds odds = spot_odds(c.spot);
    for (int g = 0; g < kShooterGroups; ++g) {
      ASSERT_TRUE(odds.per_roll[g].has_value()) << c.why << ", group " << g;
      EXPECT_NEAR(*odds.per_roll[g], c.per_roll, 1e-12) << c.why << ", group " << g;
    }
    EXPECT_NEAR(odds.per_roll_overall, c.per_roll, 1e-12) << c.why;
    EXPECT_NEAR(odds.per_decision, c.per_decision, 1e-12) << c.why;
    EXPECT_NEAR(odds.rolls_per_decision, c.rolls_per_decision, 1e-9) << c.why;
  }
}

// Line bets: the come-out and the point rolls differ; over a cycle of 557/165 rolls the pass line
// wins 244/495 of its decisions and loses 251/495.
TEST(CrapsOdds, LineBets) {
  const SpotOdds pass = spot_odds(Spot::pass_line);
  EXPECT_NEAR(*pass.per_roll[kComingOut], (8 - 4) / 36.0, 1e-12);  // 7, 11 against 2, 3, 12
  EXPECT_NEAR(*pass.per_roll[k4_10], (3 - 6) / 36.0, 1e-12);
  EXPECT_NEAR(*pass.per_roll[k5_9], (4 - 6) / 36.0, 1e-12);
  EXPECT_NEAR(*pass.per_roll[k6_8], (5 - 6) / 36.0, 1e-12);
  EXPECT_NEAR(pass.per_roll_overall, (165 * 4 - 110 * 3 - 132 * 2 - 150 * 1) / (557 * 36.0), 1e-12);
  EXPECT_NEAR(pass.per_decision, -7 / 495.0, 1e-12);
  EXPECT_NEAR(pass.rolls_per_decision, 557 / 165.0, 1e-9);

  // Don't pass: the come-out 12 is a push, not a decision: 35 decisions in 36 cycles.
  const SpotOdds dont = spot_odds(Spot::dont_pass);
  EXPECT_NEAR(*dont.per_roll[kComingOut], (3 - 8) / 36.0, 1e-12);  // 2, 3 against 7, 11
  EXPECT_NEAR(*dont.per_roll[k4_10], (6 - 3) / 36.0, 1e-12);
  EXPECT_NEAR(dont.per_decision, -27 / 1925.0, 1e-12);
  EXPECT_NEAR(dont.rolls_per_decision, 557 / 165.0 * 36 / 35, 1e-9);
}

// A come bet is a pass line bet of its own, made while a point is on; it can still be on the
// table on a come-out roll (placed during the last point, it waits for its own number).
TEST(CrapsOdds, ComeBetsAreDecidedLikeTheLine) {
  const SpotOdds come = spot_odds(Spot::come);
  EXPECT_NEAR(come.per_decision, -7 / 495.0, 1e-12);
  EXPECT_TRUE(come.per_roll[kComingOut].has_value());
  const SpotOdds dont = spot_odds(Spot::dont_come);
  // No bar on the don't come: its first-roll 12 wins. 2, 3, 12 (4 ways) against 7, 11 (8 ways),
  // then a number against the 7: the mirror of the come bet.
  EXPECT_NEAR(dont.per_decision, 7 / 495.0, 1e-12);
}

// The chain merges states that settlement cannot tell apart; playing every merged state as well
// must give the same money, decisions and next state.
TEST(CrapsOdds, MergedStatesPlayAlike) {
  for (Spot spot : {Spot::come, Spot::dont_come, Spot::dont_pass, Spot::pass_line, Spot::place4,
                    Spot::lay4, Spot::field, Spot::any_seven, Spot::hard_four})
    EXPECT_EQ(check_state_merging(spot), 0) << number(spot);
}

TEST(CrapsOdds, EverySpotHasFigures) {
  const CrapsOdds odds = craps_odds();
  for (Spot spot : kAllSpots) {
    const SpotOdds& s = odds.spots[number(spot)];
    EXPECT_EQ(s.spot, spot);
    EXPECT_GT(s.rolls_per_decision, 0.99) << number(spot);
    // Every bet can stand through a point.
    EXPECT_TRUE(s.per_roll[k4_10].has_value()) << number(spot);
  }
}

// The odds play their rolls through play_roll; the roll sequence must leave the game exactly as
// play_roll of the same dice does (its drawing and sounds change nothing else). Eight players keep
// bets on rotating spots through 400 seeded rolls; each roll is played both ways from the same
// state.
TEST(CrapsOdds, RollSequenceLeavesWhatPlayRollLeaves) {
  HeadlessBackend backend;
  Console con(backend, Pacing{0});
  con.seed_random(1234);
  CrapsGame game;
  for (int n = 0; n < 400; ++n) {
    for (int p = 1; p <= kPlayers; ++p) {
      PlayerRecord& r = game.players[p];
      const Spot spot{(n + 4 * p) % kSpots + 1};
      const bool open = is_come_spot(spot) ? game.point != 0
                        : is_line_spot(spot) ? game.point == 0 : true;
      if (spot_of(r) != Spot::none || !open) continue;
      r.bet_amount = 10;
      store_bet(game, p, spot);
    }
    CrapsGame replayed = game;
    play_game(game, con);
    play_roll(replayed, game.die1, game.die2);
    SCOPED_TRACE("roll " + std::to_string(n) + ", dice " + std::to_string(game.die1) + " " +
                 std::to_string(game.die2));
    // Every field the file keeps, and the come points kept in memory.
    test::expect_same_file_fields(game, replayed);
    for (int p = 1; p <= kPlayers; ++p)
      EXPECT_EQ(game.players[p].come_point, replayed.players[p].come_point) << p;
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace felt::craps
