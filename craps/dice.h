// The screen side of one roll: the dice animation, and the drawing and sounds of what the roll
// core returned (the counters, the shooter's notices, the settlement heading). The state changes
// are all in roll_core.h.
#pragma once

#include "console/console.h"
#include "craps/roll_core.h"
#include "craps/state.h"

namespace felt::craps {

struct DiceFaces {
  Int16 die1;
  Int16 die2;
};

// Ten frames of tumbling dice, then the faces that landed, drawn with their total. Takes 22
// random values and changes no game state: the caller plays the faces it returns.
DiceFaces roll_dice(Console& con);

// The roll counter and the passes beside it, as the roll was recorded (before its decision).
void show_roll_counters(Console& con, const RollOutcome& roll);
// The shooter decision: notices, tones and the point line.
void show_shooter_decision(Console& con, const RollOutcome& roll);
// Both, then the settlement heading: everything the roll shows before the player lines.
void show_roll(Console& con, const RollOutcome& roll);

}  // namespace felt::craps
