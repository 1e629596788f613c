// The screen a player first sees: the whole table drawn from the statistics file, the player
// lines and the first betting wait, cell by cell against golden screens. Also the seed taken
// from the clock.
#include <gtest/gtest.h>

#include "craps/craps.h"
#include "craps_fixture.h"

namespace felt::craps::test {
namespace {

using StartUp = CrapsTable;


TEST_F(StartUp, FreshFileShowsDiceThreeAndFourAndCraps) {
  write_file("CRAPS.DAT", " 0  0  0  0 ");
  run_until_wait([&] { run_craps(game, con); });
  EXPECT_TRUE(matches_golden(screen(), "craps_start_fresh"));
}

// Restored states: the notices, point line, total and dice come from the file.
struct RestoredCase {
  const char* golden;
  Int16 point, die1, die2;
  Single rolls_today;
  Int16 passes, rolls;
};

TEST_F(StartUp, RestoredStatesShowTheirNotices) {
  const RestoredCase cases[] = {
      {"craps_start_point6_last12", 6, 6, 6, 7, 0, 4},   // point line, 12 and diamond, roll again
      {"craps_start_point0_last7", 0, 5, 2, 12, 1, 5},   // "NEW  GAME" from column 61
      {"craps_start_point0_last11", 0, 6, 5, 3, 3, 3},   // "COME OUT ROLL"
      {"craps_start_point0_last3", 0, 1, 2, 9, 0, 0},    // craps notice
      {"craps_start_point0_last4", 0, 3, 1, 20, 1, 6},   // a point just made: no notice
  };
  for (const RestoredCase& c : cases) {
    SCOPED_TRACE(c.golden);
    CrapsGame stored;
    stored.scores_saved = true;
    stored.point = c.point;
    stored.die1 = c.die1;
    stored.die2 = c.die2;
    stored.dice_total = static_cast<Int16>(c.die1 + c.die2);
    stored.rolls_today = c.rolls_today;
    stored.shooter_passes = c.passes;
    stored.shooter_rolls = c.rolls;
    save_state(stored, con);

    HeadlessBackend fresh_backend;
    Console fresh{fresh_backend, Pacing{0}};
    CrapsGame g;
    try {
      run_craps(g, fresh);
    } catch (const ScriptEnded&) {
    }
    EXPECT_TRUE(matches_golden(fresh.screen(), c.golden));
  }
}

TEST_F(StartUp, RestoredGameInProgressShowsBetsAndMarks) {
  CrapsGame stored;
  stored.scores_saved = true;
  stored.point = 8;
  stored.die1 = 1;
  stored.die2 = 4;
  stored.dice_total = 5;
  stored.rolls_today = 41;
  stored.shooter_passes = 2;
  stored.shooter_rolls = 3;
  stored.roll_history[1] = 8;
  stored.roll_history[2] = 10;
  stored.roll_history[3] = 5;
  //                bank      amount code placed box come hardway
  stored.players[1] = {-1234.5f, 10, Spot::pass_line, false, 0, 0, false};  // while the point is on
  stored.players[2] = {310, 25, Spot::come, false, 0, 2, false};       // travelled to 10
  stored.players[3] = {0.5f, 5, Spot::hard_four, true, 0, 0, true};    // hardway placed this turn
  stored.players[4] = {-7, 20, Spot::taken_down, false, 0, 0, false};  // no bet, stake shown 0
  stored.player_name[1] = "Alice ";
  stored.player_name[2] = "Bo    ";
  save_state(stored, con);

  run_until_wait([&] { run_craps(game, con); });
  EXPECT_TRUE(matches_golden(screen(), "craps_start_point8_last5"));
  EXPECT_EQ(game.players[4].bet_amount, 0) << "stake of a bet that is not present is zeroed";
}

// The seed is the seconds digits then the minutes digits of the clock text.
struct SeedCase {
  LocalTime time;
  int seed;
};

TEST_F(StartUp, SeedsTheGeneratorFromSecondsThenMinutes) {
  const SeedCase cases[] = {
      {{12, 34, 56, 0}, 5634},
      {{0, 0, 0, 0}, 0},
      {{23, 59, 59, 49}, 5959},
      {{7, 5, 9, 50}, 1005},   // hundredths round the seconds up
      {{7, 5, 59, 50}, 6},     // ... carrying into the minutes
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.time.hours << ":" << c.time.minutes << ":"
                                      << c.time.seconds << "." << c.time.hundredths);
    write_file("CRAPS.DAT", " 0  0  0  0 ");
    HeadlessBackend b;
    b.set_local_time(c.time);
    Console k{b, Pacing{0}};
    CrapsGame g;
    start_up(g, k);
    // The generator starts at 5; the seed replaces bits 8 to 23.
    EXPECT_EQ(k.random().state(), 5u + 256u * static_cast<unsigned>(c.seed));
  }
}

TEST_F(StartUp, KeyLineOffAndKeyTextsEmpty) {
  write_file("CRAPS.DAT", " 0  0  0  0 ");
  con.set_key_text(1, "LIST");
  con.show_key_line(true);
  start_up(game, con);
  EXPECT_FALSE(screen().key_line_shown());
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(screen().key_text(n), "") << "F" << n;
}

}  // namespace
}  // namespace felt::craps::test
