// A shooter who keeps the dice for more than 100 rolls: the history keeps its 100 entries, the
// entries that come bets rely on survive with their come_roll renumbered, nothing reads past
// the end, and a save and restart carry on from the same place.
#include <gtest/gtest.h>

#include "craps/dice.h"
#include "craps/roll_core.h"
#include "craps_fixture.h"

namespace felt::craps::test {
namespace {

using LongHand = CrapsTable;

// A shooter on point 6 whose 100 rolls are all "no decision" totals; entry k holds a value that
// tells it apart.
void fill_hand(CrapsGame& g) {
  g.point = 6;
  g.shooter_rolls = 100;
  const Single no_decision[] = {4, 5, 8, 9, 10, 11, 12, 2, 3};
  for (int k = 1; k <= kHistory; ++k) g.roll_history[k] = no_decision[k % 9];
}

TEST_F(LongHand, HistoryReadsZeroOutsideItsEntries) {
  fill_hand(game);
  EXPECT_EQ(history_at(game, 0), 0);
  EXPECT_EQ(history_at(game, -3), 0);
  EXPECT_EQ(history_at(game, 101), 0);
  EXPECT_EQ(history_at(game, 1), game.roll_history[1]);
  EXPECT_EQ(history_at(game, 100), game.roll_history[100]);
}

TEST_F(LongHand, HundredAndFirstRollDropsTheOldestUnusedEntry) {
  fill_hand(game);
  const auto before = game.roll_history;
  game.players[1] = {0, 10, Spot::come, false, 0, 1, false};     // come bet travelled on roll 1
  game.players[1].come_point = before[1];
  game.players[2] = {0, 10, Spot::dont_come, false, 0, 50, false};  // travelled on roll 50
  game.players[2].come_point = before[50];
  game.players[3] = {0, 10, Spot::come, true, 0, 101, false};  // placed at roll 100: rolls next
  RollOutcome roll;
  land_dice(game, 2, 3, roll);

  EXPECT_EQ(game.shooter_rolls, 100);
  EXPECT_EQ(history_at(game, 100), 5) << "this roll";
  // Entry 2 (the oldest nothing refers to) went; entry 1 stays, the rest moved down one.
  EXPECT_EQ(game.players[1].come_roll, 1);
  EXPECT_EQ(history_at(game, 1), before[1]);
  EXPECT_EQ(game.players[2].come_roll, 49);
  EXPECT_EQ(history_at(game, 49), before[50]);
  EXPECT_EQ(game.players[3].come_roll, 100) << "its own come-out roll is this one";
  for (int k = 2; k <= 99; ++k) EXPECT_EQ(history_at(game, k), before[k + 1]) << k;
}

TEST_F(LongHand, ManyMoreRollsKeepEveryComeBetOnItsOwnEntry) {
  fill_hand(game);
  game.players[1] = {0, 10, Spot::come, false, 0, 7, false};
  const int point_of_1 = game.roll_history[7];
  RollOutcome roll;
  for (int n = 0; n < 250; ++n) {
    if (n % 2)
      land_dice(game, 4, 5, roll);
    else
      land_dice(game, 2, 2, roll);
    ASSERT_LE(game.shooter_rolls, kHistory);
  }
  show_roll_counters(con, roll);
  EXPECT_EQ(game.point, 6) << "never decided";
  EXPECT_EQ(history_at(game, game.players[1].come_roll), point_of_1);
  EXPECT_EQ(game.shooter_rolls, 100);
  EXPECT_EQ(cols(15, 66, 69), "%100") << "the counter shows the history's length";
}

TEST_F(LongHand, SaveAndRestartContinueTheHand) {
  fill_hand(game);
  game.scores_saved = true;
  game.players[1] = {0, 10, Spot::come, false, 0, 3, false};
  game.players[2] = {0, 10, Spot::dont_come, true, 0, 101, false};  // placed at the 100th roll
  save_state(game, con);

  CrapsGame back;
  load_state(back, con);
  EXPECT_EQ(back.shooter_rolls, 100);
  EXPECT_EQ(back.players[2].come_roll, 101);
  show_player_lines(back, con);  // a come_roll past the history draws without reading it
  EXPECT_EQ(cols(18, 25, 29), "    *") << "no come point before its roll";

  RollOutcome roll;
  land_dice(back, 4, 4, roll);
  EXPECT_EQ(back.players[2].come_roll, 100);
  EXPECT_EQ(history_at(back, 100), 8);
  EXPECT_EQ(history_at(back, back.players[1].come_roll), game.roll_history[3]);
}

TEST_F(LongHand, FullRollPastTheHistorySettlesTheNewComeBetByItsOwnRoll) {
  fill_hand(game);
  game.players[4] = {0, 10, Spot::come, true, 0, 101, false};  // come bet placed at the 100th roll
  con.seed_random(5634);                          // the next roll is 3 + 2
  run_to_end([&] { play_game(game, con); });
  EXPECT_EQ(game.shooter_rolls, 100);
  EXPECT_EQ(game.players[4].come_roll, 100);
  EXPECT_EQ(game.players[4].come_point, 5) << "travelled to the 5 it was rolled on";
  EXPECT_EQ(game.players[4].bank, 0);
  EXPECT_EQ(cols(20, 25, 29), "= 5 *");
}

}  // namespace
}  // namespace felt::craps::test
