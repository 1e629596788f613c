// The shooter cycle: the pure decision for every state and total, and what a recorded roll and
// its decision leave on the screen and in the counters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "craps/dice.h"
#include "craps/roll_core.h"
#include "craps_fixture.h"

namespace felt::craps::test {
namespace {

using enum ShooterOutcome;
using ShooterCycle = CrapsTable;

// One row for the pure decision: the state before the roll, the total thrown, and the whole step
// that must come back. The expected step is filled in by position, so a row's values must follow
// the field order of ShooterStep.
struct DecisionCase {
  Int16 point;
  bool due;
  Int16 total;
  ShooterStep expected;
};

// Gives an outcome as text, so a failed comparison prints words and not bare numbers. A new
// enumerator needs its own case here: two unlisted outcomes would both come back as "?" and
// compare equal.
const char* name_of(ShooterOutcome o) {
  switch (o) {
    case natural: return "natural";
    case craps: return "craps";
    case point_set: return "point_set";
    case point_made: return "point_made";
    case seven_out: return "seven_out";
    case no_decision: return "no_decision";
  }
  return "?";
}

// The due flag follows one pattern through the rows. A winning roll (natural or point made) clears
// it, a losing one (craps or seven-out) sets it, and a roll that settles nothing for the line
// hands it back unchanged, as with point 8, due 1, total 2.
TEST(ShooterDecision, EveryStateAndTotal) {
  //        outcome      point due  won    lost   pass   dice pass
  const DecisionCase cases[] = {
      // coming out, same shooter
      {0, 0, 7, {natural, 0, 0, true, false, true, false}},
      {0, 0, 11, {natural, 0, 0, true, false, true, false}},
      {0, 0, 2, {craps, 0, 1, false, true, false, true}},
      {0, 0, 3, {craps, 0, 1, false, true, false, true}},
      {0, 0, 12, {craps, 0, 1, false, true, false, true}},
      {0, 0, 4, {point_set, 4, 0, false, false, false, false}},
      {0, 0, 10, {point_set, 10, 0, false, false, false, false}},
      // coming out, new shooter: a point leaves the announcement due as it was
      {0, 1, 7, {natural, 0, 0, true, false, true, false}},
      {0, 1, 12, {craps, 0, 1, false, true, false, true}},
      {0, 1, 5, {point_set, 5, 1, false, false, false, false}},
      {0, 1, 9, {point_set, 9, 1, false, false, false, false}},
      // a point on
      {6, 0, 6, {point_made, 0, 0, true, false, true, false}},
      {6, 1, 6, {point_made, 0, 0, true, false, true, false}},
      {6, 0, 7, {seven_out, 0, 1, false, true, false, true}},
      {8, 0, 11, {no_decision, 8, 0, false, false, false, false}},
      {8, 1, 2, {no_decision, 8, 1, false, false, false, false}},
      {4, 0, 10, {no_decision, 4, 0, false, false, false, false}},
  };
  for (const DecisionCase& c : cases) {
    const ShooterStep s = decide_shooter(c.point, c.due, c.total);
    SCOPED_TRACE(::testing::Message() << "point " << c.point << " due " << c.due << " total "
                                      << c.total);
    // These checks are non-fatal, so a wrong row reports each field that differs and the later
    // rows still run.
    EXPECT_STREQ(name_of(s.outcome), name_of(c.expected.outcome));
    EXPECT_EQ(s.point, c.expected.point);
    EXPECT_EQ(s.new_shooter_due, c.expected.new_shooter_due);
    EXPECT_EQ(s.line_won, c.expected.line_won);
    EXPECT_EQ(s.line_lost, c.expected.line_lost);
    EXPECT_EQ(s.count_pass, c.expected.count_pass);
    EXPECT_EQ(s.dice_pass, c.expected.dice_pass);
  }
}

// One roll recorded and decided: (state, total) -> (state, notice, point line, counters, flags,
// tones).
struct CycleCase {
  const char* name;
  Int16 point;
  bool due;
  // The counters as they stand before the roll; the roll under test is not yet in them.
  Int16 passes, rolls;
  Int16 total;
  // after
  Int16 point_after;
  bool due_after;
  Int16 passes_after, rolls_after;
  bool line_won;
  bool line_lost;
  const char* notice;      // row 5 from column 62 (17 columns); "" leaves the row as it was
  // Compared only when notice is not empty, so the 0 in the other rows is a filler.
  std::uint8_t notice_attr;
  const char* point_line;  // row 1 from column 62 (17 columns); "" leaves the row as it was
  std::vector<int> tones;  // frequencies, in order
};

// Each row sets the state by hand, lands one roll and then checks screen, game and sound. A pass
// made on point 10 takes passes 1 and rolls 5 to 2 and 6, while a seven-out takes 2 and 9 to 0 and
// 0.
TEST_F(ShooterCycle, RecordedRollAndItsDecision) {
  const CycleCase cases[] = {
      {"come-out 7", 0, 0, 2, 4, 7, 0, 0, 3, 5, true, false, "  SHOOTER  WINS  ", 0x0F, "", {220, 440}},
      {"come-out 11", 0, 1, 0, 0, 11, 0, 0, 1, 1, true, false, "  SHOOTER  WINS  ", 0x0F, "", {220, 440}},
      {"come-out 2", 0, 0, 3, 7, 2, 0, 1, 0, 0, false, true, "    C R A P S    ", 0x0F, "", {100, 50}},
      {"come-out 12", 0, 1, 0, 1, 12, 0, 1, 0, 0, false, true, "    C R A P S    ", 0x0F, "", {100, 50}},
      {"point set", 0, 0, 1, 2, 9, 9, 0, 1, 3, false, false, "", 0, "YOUR POINT IS   9", {}},
      {"point set, new shooter", 0, 1, 0, 0, 4, 4, 1, 0, 1, false, false, "", 0, "YOUR POINT IS   4", {}},
      {"point made", 10, 0, 1, 5, 10, 0, 0, 2, 6, true, false, " MADE YOUR POINT ", 0x02, "", {}},
      {"seven-out", 5, 0, 2, 9, 7, 0, 1, 0, 0, false, true, "    C R A P S    ", 0x0F, "", {100, 50}},
      {"no decision", 5, 0, 2, 9, 6, 5, 0, 2, 10, false, false, "   ROLL  AGAIN   ", 0x02,
       "YOUR POINT IS   5", {}},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new backend, console and game for each row keep text and tones of an earlier row from
    // leaking into this one; the blank-row checks below depend on that.
    HeadlessBackend b;
    Console k{b, Pacing{0}};
    CrapsGame g;
    g.point = c.point;
    g.new_shooter_due = c.due;
    g.shooter_passes = c.passes;
    g.shooter_rolls = c.rolls;
    RollOutcome roll;
    // Halving the total gives two valid dice for every total from 2 to 12: 7 becomes 3 and 4, 11
    // becomes 5 and 6.
    land_dice(g, static_cast<Int16>(c.total / 2), static_cast<Int16>(c.total - c.total / 2), roll);
    EXPECT_EQ(roll.total, c.total);
    // Neither show call is given g, so what they draw has to come from roll. In the seven-out row
    // the counter must read 10 even though the shooter's rolls end at 0.
    show_roll_counters(k, roll);
    // The counters show the roll before the decision resets them.
    EXPECT_EQ(k.screen().row_text(15).substr(65, 2), (c.rolls + 1 < 10 ? " " : "") + std::to_string(c.rolls + 1));
    EXPECT_EQ(k.screen().row_text(15).substr(71, 2), (c.passes < 10 ? " " : "") + std::to_string(c.passes));
    // The history is indexed by the roll's number counted from 1: with 4 rolls before, this total
    // belongs in entry 5.
    EXPECT_EQ(g.roll_history[static_cast<std::size_t>(c.rolls + 1)], c.total);

    show_shooter_decision(k, roll);
    EXPECT_EQ(g.point, c.point_after);
    EXPECT_EQ(g.new_shooter_due, c.due_after);
    EXPECT_EQ(g.shooter_passes, c.passes_after);
    EXPECT_EQ(g.shooter_rolls, c.rolls_after);
    EXPECT_EQ(g.line_won, c.line_won);
    EXPECT_EQ(g.line_lost, c.line_lost);
    // substr counts from 0, so 61 is screen column 62, the same column that cell takes as 62
    // below.
    const std::string notice = k.screen().row_text(5).substr(61, 17);
    if (*c.notice) {
      EXPECT_EQ(notice, c.notice);
      EXPECT_EQ(k.screen().cell(5, 62).attr, c.notice_attr);
    } else {
      EXPECT_EQ(notice, std::string(17, ' ')) << "row 5 left alone";
    }
    const std::string point_line = k.screen().row_text(1).substr(61, 17);
    EXPECT_EQ(point_line, *c.point_line ? c.point_line : std::string(17, ' '));
    std::vector<int> tones;
    // Frequencies are rounded to whole hertz before comparing. An empty expected list also proves
    // that the roll stayed silent.
    for (const RecordedTone& t : b.tones()) tones.push_back(static_cast<int>(std::lround(t.hertz)));
    EXPECT_EQ(tones, c.tones);
  }
}

TEST_F(ShooterCycle, PassesStopAtTheTopInsteadOfOverflowing) {
  // 32767 is the largest Int16. The 3 and 4 below make a come-out 7, which would count one more
  // pass, so the counter has to hold its value.
  game.shooter_passes = 32767;
  RollOutcome roll;
  land_dice(game, 3, 4, roll);
  EXPECT_EQ(game.shooter_passes, 32767);
}

}  // namespace
}  // namespace felt::craps::test
