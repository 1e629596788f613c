// The parts of one roll that tests drive on their own: the shooter decision as a pure function
// of plain values, and the steps around the dice that record the roll and show its meaning.
#pragma once

#include "console/console.h"
#include "craps/state.h"

namespace felt::craps {

enum class ShooterOutcome {
  natural,      // come-out 7 or 11: the shooter wins and keeps the dice
  craps,        // come-out 2, 3 or 12: the dice pass to a new shooter
  point_set,    // come-out 4, 5, 6, 8, 9 or 10
  point_made,   // the point again: back to a come-out, same shooter
  seven_out,    // 7 with a point on: the dice pass
  no_decision,  // anything else with a point on
};

// What the roll of `total` does to the shooter cycle held in (point, new_shooter_due).
struct ShooterStep {
  ShooterOutcome outcome;
  Int16 point;            // after the roll
  Int16 new_shooter_due;  // after the roll
  bool line_won;
  bool line_lost;
  bool count_pass;        // shooter_passes goes up by one
  bool dice_pass;         // shooter_rolls and shooter_passes restart at 0
};

constexpr ShooterStep decide_shooter(Int16 point, Int16 new_shooter_due, Int16 total) {
  using enum ShooterOutcome;
  if (point == 0) {
    if (total == 7 || total == 11) return {natural, 0, 0, true, false, true, false};
    if (total == 2 || total == 3 || total == 12) return {craps, 0, 1, false, true, false, true};
    return {point_set, total, new_shooter_due, false, false, false, false};
  }
  if (total == point) return {point_made, 0, 0, true, false, true, false};
  if (total == 7) return {seven_out, 0, 1, false, true, false, true};
  return {no_decision, point, new_shooter_due, false, false, false, false};
}

// The die face a random value in [0, 1) gives, computed in single precision.
constexpr Int16 die_face(Single unit) { return static_cast<Int16>(unit * Single(6) + Single(1)); }

// Stores the rolled total as the shooter's next history entry and shows the two counters.
void record_roll(CrapsGame& game, Console& con);
// Applies the decision for dice_total: state, notices, tones and the point line.
void show_shooter_decision(CrapsGame& game, Console& con);

}  // namespace felt::craps
