// One roll of the dice as pure steps over the game state, without screen, sound or dice
// animation: the steps before the dice land, the landing (history and shooter decision) and the
// settlement. The roll sequence, the odds pages and the tests all play a roll through play_roll
// (or its three steps) and read what it did from the returned RollOutcome.
#pragma once

#include "craps/roll_outcome.h"
#include "craps/settlement.h"
#include "craps/state.h"

namespace felt::craps {

// What the roll of `total` does to the shooter cycle held in (point, new_shooter_due).
struct ShooterStep {
  ShooterOutcome outcome;
  Int16 point;            // after the roll
  bool new_shooter_due;   // after the roll
  bool line_won;
  bool line_lost;
  bool count_pass;        // shooter_passes goes up by one
  bool dice_pass;         // shooter_rolls and shooter_passes restart at 0
};

constexpr ShooterStep decide_shooter(Int16 point, bool new_shooter_due, Int16 total) {
  using enum ShooterOutcome;
  if (point == 0) {
    if (total == 7 || total == 11) return {natural, 0, false, true, false, true, false};
    if (total == 2 || total == 3 || total == 12) return {craps, 0, true, false, true, false, true};
    return {point_set, total, new_shooter_due, false, false, false, false};
  }
  if (total == point) return {point_made, 0, false, true, false, true, false};
  if (total == 7) return {seven_out, 0, true, false, true, false, true};
  return {no_decision, point, new_shooter_due, false, false, false, false};
}

// The die face a random value in [0, 1) gives, computed in single precision.
constexpr Int16 die_face(Single unit) { return static_cast<Int16>(unit * Single(6) + Single(1)); }

// Before the dice land: a stake beside no bet dropped, the line flags cleared, the roll counted,
// this turn's placed flags cleared, the box number of a bet without a stake dropped, and the
// one-roll bets charged.
void begin_roll(CrapsGame& game, RollOutcome& roll);
// The dice land: they are stored, the total goes into the shooter's history, and the shooter
// decision moves the point, the line flags and the shooter's counters.
void land_dice(CrapsGame& game, Int16 die1, Int16 die2, RollOutcome& roll);
// The whole roll: begin_roll, land_dice, settle_bets.
RollOutcome play_roll(CrapsGame& game, Int16 die1, Int16 die2);

}  // namespace felt::craps
