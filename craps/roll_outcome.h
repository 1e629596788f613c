// What one roll did, as a value: the dice, the shooter's cycle before and after, every money step
// each player's bet met (the one-roll charge before the dice land, then settlement), the bets
// taken down, and every bank and house figure after the roll. The roll core (roll_core.h) fills
// it; the roll's display and the odds pages read it. A series of them is enough to rebuild every
// bank and the house figures roll by roll.
#pragma once

#include <array>
#include <cstdint>

#include "console/number.h"
#include "craps/spot.h"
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

enum class MoneyKind : std::uint8_t { collected, paid };

// One money operation on one player's bet, with the figures it was worked from. A collected
// stake leaves the bank as (bank - stake) - commission; a payment adds `win`. Each is one
// single-precision rounding, so replaying the steps in order gives the bank bit for bit.
struct MoneyStep {
  MoneyKind kind = MoneyKind::collected;
  Single stake = 0;       // the bet's amount
  Single commission = 0;  // the house's 5% on a box bet: on top of a lost stake, off a win
  Single multiple = 0;    // paid: the stake times this, before the commission
  Single win = 0;         // paid: stake x multiple - commission, what the bank gained
  bool counted = false;   // the stake went into total_bet_to_date (always, when collected)
};

// A field bet meets three steps in a roll (collected, then paid twice on a 2 or a 12); a one-roll
// bet two (charged before the dice land, paid when it wins); every other bet at most one.
inline constexpr int kMaxMoneySteps = 3;

struct PlayerOutcome {
  Spot spot = Spot::none;  // the spot the bet lay on as the roll began
  Single stake = 0;        // its amount then
  Single bank_before = 0;
  std::array<MoneyStep, kMaxMoneySteps> steps{};  // in the order they were made
  int step_count = 0;
  bool taken_down = false;  // the bet came off the table (bet code 96)
  Single bank_after = 0;
};

struct RollOutcome {
  Int16 die1 = 0;
  Int16 die2 = 0;
  Int16 total = 0;

  // The shooter's cycle.
  ShooterOutcome shooter = ShooterOutcome::no_decision;
  Int16 point_before = 0;
  Int16 point_after = 0;
  bool new_shooter_due_before = false;
  bool new_shooter_due_after = false;
  bool line_won = false;
  bool line_lost = false;
  bool dice_passed = false;     // the shooter lost the dice: his counters restart at 0
  Int16 roll_number = 0;        // the history entry the roll went to, shown as the roll counter
  Int16 passes_shown = 0;       // the passes shown beside it, before this roll's decision
  Int16 shooter_rolls_after = 0;
  Int16 shooter_passes_after = 0;

  std::array<PlayerOutcome, kPlayers + 1> players{};  // 1..8

  // The house after the roll.
  Single house_pl_today = 0;
  Double house_profit_to_date;
  Double total_bet_to_date;
  Double rolls_to_date;
  Single rolls_today = 0;
  Int16 roll_tally = 0;
};

}  // namespace felt::craps
