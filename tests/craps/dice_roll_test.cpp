// The roll sequence: a known seed gives known dice (expected faces worked out from the
// generator's formula by hand, not taken from the program), 22 random values per roll, the
// animation tones, the notices at the start of a roll, the counters, and a roll counter that
// must never end the game.
#include <gtest/gtest.h>

#include <cmath>

#include "craps/dice.h"
#include "craps/tables.h"
#include "craps_fixture.h"

namespace felt::craps::test {
namespace {

using DiceRoll = CrapsTable;

// Pips (code 2) inside die d's block, rows 2 to 4.
int pips_on_die(const Screen& s, int die) {
  const int left = die == 1 ? 62 : 72;
  int n = 0;
  for (int r = 2; r <= 4; ++r)
    for (int c = left; c < left + 7; ++c) n += s.cell(r, c).code == 2;
  return n;
}

TEST(DieFace, ScalesTheUnitIntervalToOneToSix) {
  struct Case { Single unit; Int16 face; };
  const Case cases[] = {
      {0.0f, 1},
      {0.16776585578918457f, 2},  // first value from the generator's initial state
      {1.0f / 6.0f, 2},
      {0.5f, 4},
      {0.8f, 5},
      {0.8333333f, 6},  // x 6 rounds to 5.0 in single precision
      {1.0f - 1.0f / 16777216.0f, 6},  // the largest value random_unit gives
  };
  for (const Case& c : cases) EXPECT_EQ(die_face(c.unit), c.face) << c.unit;
}

// Clock 12:34:56 seeds 5634: the generator state 5 + 256 x 5634 = 1442309. Each roll takes 22
// values x' = (214013 x + 1744579) mod 2^24 and the faces int(x' / 2^24 x 6 + 1) of the last two.
struct KnownRoll {
  Int16 die1, die2;
  std::uint32_t state_after;
  const char* notice;      // row 5, columns 62 to 78, after the roll
  const char* point_line;  // row 1, columns 62 to 78
  Int16 point, passes, rolls;
};

TEST_F(DiceRoll, FixedSeedGivesKnownDice) {
  write_file("CRAPS.DAT", " 0  0  0  0 ");
  start_up(game, con);
  ASSERT_EQ(con.random().state(), 1442309u);
  const KnownRoll rolls[] = {
      {3, 2, 4080619, "   COMING  OUT   ", "YOUR POINT IS   5", 5, 0, 1},
      {3, 5, 12866401, "   ROLL  AGAIN   ", "YOUR POINT IS   5", 5, 0, 2},
      {1, 4, 11171303, " MADE YOUR POINT ", "YOUR POINT IS   5", 0, 1, 3},
      {5, 2, 5338365, "  SHOOTER  WINS  ", "                 ", 0, 2, 4},
  };
  int n = 0;
  for (const KnownRoll& k : rolls) {
    SCOPED_TRACE(::testing::Message() << "roll " << ++n);
    run_to_end([&] { play_game(game, con); });
    EXPECT_EQ(game.die1, k.die1);
    EXPECT_EQ(game.die2, k.die2);
    EXPECT_EQ(game.dice_total, k.die1 + k.die2);
    EXPECT_EQ(con.random().state(), k.state_after) << "22 values per roll";
    EXPECT_EQ(pips_on_die(screen(), 1), k.die1);
    EXPECT_EQ(pips_on_die(screen(), 2), k.die2);
    EXPECT_EQ(cols(3, 69, 71), " " + std::to_string(k.die1 + k.die2) + " ");
    EXPECT_EQ(cols(5, 62, 78), k.notice);
    EXPECT_EQ(cols(1, 62, 78), k.point_line);
    EXPECT_EQ(game.point, k.point);
    EXPECT_EQ(game.shooter_passes, k.passes);
    EXPECT_EQ(game.shooter_rolls, k.rolls);
    EXPECT_EQ(game.rolls_today, n);
    EXPECT_EQ(game.roll_tally, n);
    EXPECT_EQ(game.rolls_to_date, Double(n));
    EXPECT_EQ(history_at(game, n), k.die1 + k.die2);
    EXPECT_EQ(cols(15, 10, 50), "PAY ALL WINNERS / COLLECT FROM ALL LOSERS");
  }
}

TEST_F(DiceRoll, TenFramesOfTonesThenTheLanding) {
  run_to_end([&] { roll_dice(con); });
  const auto& tones = backend.tones();
  ASSERT_EQ(tones.size(), 21u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_NEAR(tones[i].hertz, 60, 0.5) << i;
  EXPECT_NEAR(tones[20].hertz, 37, 0.5);
  // Unseeded generator: 22 values taken.
  Random reference;
  for (int i = 0; i < 22; ++i) reference.random_unit();
  EXPECT_EQ(con.random().state(), reference.state());
}

// A break from outside that arrives after the n-th tone stops the roll at the next tone. Without a
// pace the frames are not drawn as they go, yet the stop must leave the very screen (cells,
// cursor, colours) that the paced roll leaves: the "*Break*" report is written there.
class BreakAfterTones : public HeadlessBackend {
 public:
  explicit BreakAfterTones(int tones) : left_(tones) {}
  void play_tone(double hertz, TimePoint start, TimePoint end) override {
    HeadlessBackend::play_tone(hertz, start, end);
    if (--left_ == 0) press_break();
  }

 private:
  int left_;
};

std::string stopped_roll_screen(int tones, Pacing pacing) {
  BreakAfterTones b(tones);
  Console k{b, pacing};
  k.seed_random(5634);
  // The previous roll's dice, as the layout leaves them.
  draw_die(k, 1, 6);
  draw_die(k, 2, 6);
  EXPECT_THROW(roll_dice(k), BreakStop);
  const Screen& s = k.screen();
  return felt::test::golden_text(s) + std::to_string(s.cursor_row()) + "," + std::to_string(s.cursor_column()) +
         " attr " + std::to_string(s.attribute());
}

TEST(DiceBreak, AStopDuringTheAnimationLeavesTheSameScreenWithoutAPace) {
  // After tone 1 the first frame's left die is up; after an even tone a whole frame is.
  for (int tones = 1; tones <= 20; ++tones) {
    SCOPED_TRACE(tones);
    EXPECT_EQ(stopped_roll_screen(tones, Pacing{0}), stopped_roll_screen(tones, Pacing{}));
  }
}

TEST_F(DiceRoll, TotalIsRightAlignedWithADiamondAboveNine) {
  // Generator states whose 21st and 22nd values land on the wanted faces (found by stepping the
  // generator's formula backwards from two such values).
  struct Case { std::uint32_t state; Int16 d1, d2; const char* shown; };
  const Case cases[] = {
      {10148135, 6, 6, "12\x04"},
      {1885646, 5, 5, "10\x04"},
      {1353125, 6, 4, "10\x04"},
      {14797878, 4, 5, " 9 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    con.random().set_state(c.state);
    con.move_cursor(3, 69);
    con.write_text("old");
    const DiceFaces faces = roll_dice(con);
    EXPECT_EQ(faces.die1, c.d1);
    EXPECT_EQ(faces.die2, c.d2);
    EXPECT_EQ(pips_on_die(screen(), 1), c.d1);
    EXPECT_EQ(pips_on_die(screen(), 2), c.d2);
    EXPECT_EQ(cols(3, 69, 71), c.shown);
    EXPECT_EQ(attr(3, 69), 0x0F) << "bright white, as the dice leave the colours";
  }
}

TEST_F(DiceRoll, ComingOutNoticeBlinksAndNewShooterIsAnnounced) {
  // A total that sets a point leaves the start-of-roll notice on row 5; the seed's first roll
  // is 3 + 2.
  struct Case { bool due; const char* notice; std::uint8_t attr; bool tone_220; };
  const Case cases[] = {{false, "   COMING  OUT   ", 0xA0, false},
                        {true, "   NEW SHOOTER   ", 0x02, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    HeadlessBackend b;
    Console k{b, Pacing{0}};
    k.seed_random(5634);
    CrapsGame g;
    g.new_shooter_due = c.due;
    g.shooter_rolls = 0;
    k.move_cursor(15, 62);
    k.write_text("  old counters   ");
    play_game(g, k);
    EXPECT_EQ(k.screen().row_text(5).substr(61, 17), c.notice);
    EXPECT_EQ(k.screen().cell(5, 62).attr, c.attr);
    EXPECT_EQ(!b.tones().empty() && std::lround(b.tones().front().hertz) == 220, c.tone_220);
    if (c.tone_220) {
      // The old shooter's counters are erased, then this roll's are shown.
      EXPECT_EQ(k.screen().row_text(15).substr(61, 17), "     1     0     ");
    }
  }
}

TEST_F(DiceRoll, OneRollBetsAreChargedBeforeTheDiceLand) {
  // Any Seven, Any Craps, Any Three, Any Eleven, Snake Eyes, Box Cars pay their stake up front;
  // the field is not a one-roll charge.
  const Spot one_roll[] = {Spot::any_seven, Spot::any_craps, Spot::any_three,
                          Spot::any_eleven, Spot::snake_eyes, Spot::box_cars};
  for (int p = 1; p <= 6; ++p) game.players[p] = {0, 10, one_roll[p - 1], 0, 0, 0, 0};
  game.players[7] = {0, 10, Spot::field, false, 0, 0, false};
  con.seed_random(5634);  // 3 + 2: none of the six wins
  play_game(game, con);
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(game.players[p].bank, -10) << "player " << p;
  EXPECT_EQ(game.players[7].bank, -10) << "the field loses on 5 in settlement";
}

TEST_F(DiceRoll, RollTallyStopsAtTheTopInsteadOfEndingTheGame) {
  game.roll_tally = 32767;
  con.seed_random(5634);
  play_game(game, con);
  EXPECT_EQ(game.roll_tally, 32767);
  EXPECT_EQ(game.rolls_today, 1);
  // And the file stays readable.
  game.scores_saved = true;
  save_state(game, con);
  CrapsGame back;
  load_state(back, con);
  EXPECT_EQ(back.roll_tally, 32767);
}

TEST_F(DiceRoll, RollClearsPromptsAndPlacedFlags) {
  con.move_cursor(15, 1);
  con.write_text("prompt row 15");
  con.move_cursor(16, 1);
  con.write_text("prompt row 16");
  game.players[2] = {0, 10, Spot::place4, true, 4, 0, false};
  game.players[3] = {0, 0, Spot::none, false, 5, 0, false};  // no stake: its box number goes
  con.seed_random(5634);
  play_game(game, con);
  EXPECT_FALSE(game.players[2].placed_since_roll);
  EXPECT_EQ(game.players[3].box_number, 0);
  EXPECT_EQ(row(15).find("prompt"), std::string::npos);
  EXPECT_EQ(row(16).find("prompt"), std::string::npos);
}

}  // namespace
}  // namespace felt::craps::test
