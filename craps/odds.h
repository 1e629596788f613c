// What each bet spot returns, for the "Rules and odds" pages. Every figure is found by playing
// the table's own code: a scratch copy of the game holds one player's bet, each of the 36 dice
// outcomes is played through play_roll (the roll core the roll sequence plays), and the bank
// moves are read back from its outcome. A player who keeps a bet on the spot (placing it
// again, whenever the rules allow, after it comes down) makes a Markov chain over the shooter's
// state and the bet's own; its long-run shares turn the per-roll results into the figures below.
#pragma once

#include <array>
#include <optional>

#include "craps/state.h"
#include "craps/tables.h"

namespace felt::craps {

// The shooter's situation at the start of a roll, grouped as the pages show it (4 and 10 behave
// alike, and so do 5 and 9, 6 and 8).
enum class ShooterGroup { coming_out, point_4_10, point_5_9, point_6_8 };
inline constexpr int kShooterGroups = 4;

struct SpotOdds {
  Spot spot = Spot::none;
  // Average net result of one roll per dollar on the table, by the shooter's situation at the
  // roll; empty when the bet is never on the table then.
  std::array<std::optional<double>, kShooterGroups> per_roll{};
  double per_roll_overall = 0;   // the same over every roll the bet is on the table
  double per_decision = 0;       // average net result per dollar of a roll that wins or loses it
  // Average square of that net result: with per_decision, the spread of one decision's result
  // (variance = per_decision_square - per_decision^2), for telling luck from a fault.
  double per_decision_square = 0;
  double rolls_per_decision = 0; // rolls on the table for each such decision
};

struct CrapsOdds {
  // Long-run share of rolls that the shooter makes in each situation.
  std::array<double, kShooterGroups> shooter_share{};
  std::array<SpotOdds, kSpots + 1> spots{};  // by number(spot); entry 0 unused
};

// The shares of the shooter cycle alone (no bet on the table).
std::array<double, kShooterGroups> shooter_shares();
SpotOdds spot_odds(Spot spot);
CrapsOdds craps_odds();

// For tests: builds the chain for `spot` and, wherever a roll leads to a state already met, plays
// the 36 outcomes from the new state as well and checks that they agree with the state it was
// merged into. Returns the number of disagreements (0 when the merging loses nothing).
int check_state_merging(Spot spot);

}  // namespace felt::craps
