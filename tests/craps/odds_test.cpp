// The computed returns of the bet spots, against figures worked out by hand from what the table
// pays. Per dollar; a negative figure is what the house keeps.
#include <gtest/gtest.h>

#include "console/console.h"
#include "craps/craps.h"
#include "craps/odds.h"
#include "craps/roll_core.h"
#include "craps/tables.h"
#include "testing/headless_backend.h"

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
  int spot;
  double per_roll;      // the same in every shooter situation for these bets
  double per_decision;
  double rolls_per_decision;
  const char* why;
};

// Bets that do not care about the point: each roll is the same whatever the shooter's situation.
TEST(CrapsOdds, BetsIndependentOfThePoint) {
  const Case cases[] = {
      // Field: 2 pays +2, 12 pays +3, 3 4 9 10 11 (14 ways) +1, 5 6 7 8 (20 ways) -1.
      {15, (2 + 3 + 14 - 20) / 36.0, -1 / 36.0, 1, "field: (2 + 3 + 14 - 20) / 36"},
      // Any Seven: charged 1, credited 6 on a 7: +5 six times, -1 thirty times.
      {18, 0, 0, 1, "any seven: (6 x 5 - 30) / 36"},
      // Any Craps: +8 on 4 ways, -1 on 32.
      {21, 0, 0, 1, "any craps: (4 x 8 - 32) / 36"},
      // Any Three: +15 on 2 ways, -1 on 34.
      {22, -4 / 36.0, -4 / 36.0, 1, "any three: (2 x 15 - 34) / 36"},
      {23, -4 / 36.0, -4 / 36.0, 1, "any eleven: (2 x 15 - 34) / 36"},
      // Snake Eyes and Box Cars: +30 once, -1 35 times.
      {28, -5 / 36.0, -5 / 36.0, 1, "snake eyes: (30 - 35) / 36"},
      {29, -5 / 36.0, -5 / 36.0, 1, "box cars: (30 - 35) / 36"},
      // Place 6: 6 pays 1.2 less a commission of 5% of the stake (+1.15, 5 ways), 7 loses 1
      // (6 ways); the bet is decided on 11 of 36 rolls.
      {4, (5 * 1.15 - 6) / 36, (5 * 1.15 - 6) / 11, 36 / 11.0, "place 6: (5 x 1.15 - 6)"},
      {5, (5 * 1.15 - 6) / 36, (5 * 1.15 - 6) / 11, 36 / 11.0, "place 8: (5 x 1.15 - 6)"},
      // Place 4: +1.95 on 3 ways, -1 on 6.
      {2, (3 * 1.95 - 6) / 36, (3 * 1.95 - 6) / 9, 36 / 9.0, "place 4: (3 x 1.95 - 6)"},
      // Place 5: +1.45 on 4 ways, -1 on 6.
      {3, (4 * 1.45 - 6) / 36, (4 * 1.45 - 6) / 10, 36 / 10.0, "place 5: (4 x 1.45 - 6)"},
      // Lay 4: a 7 pays half less 5% (+0.45, 6 ways), a 4 costs the stake and 5% (3 ways).
      {9, (6 * 0.45 - 3 * 1.05) / 36, (6 * 0.45 - 3 * 1.05) / 9, 36 / 9.0, "lay 4"},
      // Lay 6: +0.45 on 6 ways, -1.05 on 5.
      {11, (6 * 0.45 - 5 * 1.05) / 36, (6 * 0.45 - 5 * 1.05) / 11, 36 / 11.0, "lay 6"},
      // Big Six: +1 on 5 ways, -1 on 6, decided on 11.
      {16, -1 / 36.0, -1 / 11.0, 36 / 11.0, "big six: (5 - 6)"},
      {19, -1 / 36.0, -1 / 11.0, 36 / 11.0, "big eight: (5 - 6)"},
      // Hardway Four: +8 on 2+2 (1 way), -1 on an easy 4 (2 ways) or a 7 (6 ways).
      {24, 0, 0, 36 / 9.0, "hard four: (8 - 8)"},
      {25, 0, 0, 36 / 9.0, "hard ten: (8 - 8)"},
      // Hardway Six: +10 on 3+3, -1 on an easy 6 (4 ways) or a 7.
      {26, 0, 0, 36 / 11.0, "hard six: (10 - 10)"},
      {27, 0, 0, 36 / 11.0, "hard eight: (10 - 10)"},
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
  const SpotOdds pass = spot_odds(20);
  EXPECT_NEAR(*pass.per_roll[kComingOut], (8 - 4) / 36.0, 1e-12);  // 7, 11 against 2, 3, 12
  EXPECT_NEAR(*pass.per_roll[k4_10], (3 - 6) / 36.0, 1e-12);
  EXPECT_NEAR(*pass.per_roll[k5_9], (4 - 6) / 36.0, 1e-12);
  EXPECT_NEAR(*pass.per_roll[k6_8], (5 - 6) / 36.0, 1e-12);
  EXPECT_NEAR(pass.per_roll_overall, (165 * 4 - 110 * 3 - 132 * 2 - 150 * 1) / (557 * 36.0), 1e-12);
  EXPECT_NEAR(pass.per_decision, -7 / 495.0, 1e-12);
  EXPECT_NEAR(pass.rolls_per_decision, 557 / 165.0, 1e-9);

  // Don't pass: the come-out 12 is a push, not a decision: 35 decisions in 36 cycles.
  const SpotOdds dont = spot_odds(17);
  EXPECT_NEAR(*dont.per_roll[kComingOut], (3 - 8) / 36.0, 1e-12);  // 2, 3 against 7, 11
  EXPECT_NEAR(*dont.per_roll[k4_10], (6 - 3) / 36.0, 1e-12);
  EXPECT_NEAR(dont.per_decision, -27 / 1925.0, 1e-12);
  EXPECT_NEAR(dont.rolls_per_decision, 557 / 165.0 * 36 / 35, 1e-9);
}

// A come bet is a pass line bet of its own, made while a point is on; it can still be on the
// table on a come-out roll (placed during the last point, it waits for its own number).
TEST(CrapsOdds, ComeBetsAreDecidedLikeTheLine) {
  const SpotOdds come = spot_odds(1);
  EXPECT_NEAR(come.per_decision, -7 / 495.0, 1e-12);
  EXPECT_TRUE(come.per_roll[kComingOut].has_value());
  const SpotOdds dont = spot_odds(8);
  // No bar on the don't come: its first-roll 12 wins. 2, 3, 12 (4 ways) against 7, 11 (8 ways),
  // then a number against the 7: the mirror of the come bet.
  EXPECT_NEAR(dont.per_decision, 7 / 495.0, 1e-12);
}

// The chain merges states that settlement cannot tell apart; playing every merged state as well
// must give the same money, decisions and next state.
TEST(CrapsOdds, MergedStatesPlayAlike) {
  for (int spot : {1, 8, 17, 20, 2, 9, 15, 18, 24}) EXPECT_EQ(check_state_merging(spot), 0) << spot;
}

TEST(CrapsOdds, EverySpotHasFigures) {
  const CrapsOdds odds = craps_odds();
  for (int spot = 1; spot <= kSpots; ++spot) {
    const SpotOdds& s = odds.spots[spot];
    EXPECT_EQ(s.spot, spot);
    EXPECT_GT(s.rolls_per_decision, 0.99) << spot;
    EXPECT_TRUE(s.per_roll[k4_10].has_value()) << spot;  // every bet can stand through a point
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
      const int spot = (n + 4 * p) % kSpots + 1;
      const bool open = (spot == 1 || spot == 8) ? game.point != 0
                        : (spot == 17 || spot == 20) ? game.point == 0 : true;
      if (spot_of(r) != 0 || !open) continue;
      r.bet_amount = 10;
      store_bet(game, p, spot);
    }
    CrapsGame replayed = game;
    roll_sequence(game, con);
    play_roll(replayed, game.die1, game.die2);
    SCOPED_TRACE("roll " + std::to_string(n) + ", dice " + std::to_string(game.die1) + " " +
                 std::to_string(game.die2));
    for (int p = 1; p <= kPlayers; ++p) {
      const PlayerRecord& a = game.players[p];
      const PlayerRecord& b = replayed.players[p];
      EXPECT_EQ(a.bank, b.bank) << p;
      EXPECT_EQ(a.bet_amount, b.bet_amount) << p;
      EXPECT_EQ(a.bet_code, b.bet_code) << p;
      EXPECT_EQ(a.placed_since_roll, b.placed_since_roll) << p;
      EXPECT_EQ(a.box_number, b.box_number) << p;
      EXPECT_EQ(a.come_roll, b.come_roll) << p;
      EXPECT_EQ(a.come_point, b.come_point) << p;
      EXPECT_EQ(a.hardway_flag, b.hardway_flag) << p;
    }
    EXPECT_EQ(game.point, replayed.point);
    EXPECT_EQ(game.new_shooter_due, replayed.new_shooter_due);
    EXPECT_EQ(game.shooter_rolls, replayed.shooter_rolls);
    EXPECT_EQ(game.shooter_passes, replayed.shooter_passes);
    EXPECT_EQ(game.line_won, replayed.line_won);
    EXPECT_EQ(game.line_lost, replayed.line_lost);
    EXPECT_EQ(game.roll_history, replayed.roll_history);
    EXPECT_EQ(game.dice_total, replayed.dice_total);
    EXPECT_EQ(game.rolls_today, replayed.rolls_today);
    EXPECT_EQ(game.roll_tally, replayed.roll_tally);
    EXPECT_TRUE(game.rolls_to_date == replayed.rolls_to_date);
    EXPECT_EQ(game.house_pl_today, replayed.house_pl_today);
    EXPECT_TRUE(game.house_profit_to_date == replayed.house_profit_to_date);
    EXPECT_TRUE(game.total_bet_to_date == replayed.total_bet_to_date);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace felt::craps
