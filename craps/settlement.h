// Settlement of the bets after a roll and the money operations it is made of: pure arithmetic on
// the game state, no screen. Each operation takes its figures as arguments and returns the step
// it made, so a roll's outcome can list them.
#pragma once

#include "craps/roll_outcome.h"
#include "craps/state.h"
#include "craps/tables.h"

namespace felt::craps {

// The bet lies on a place or lay spot: only such a bet is settled by box_number.
inline bool holds_box_bet(const PlayerRecord& record) { return is_box_spot(spot_of(record)); }

// The player's stake goes to the house, with the commission on top.
MoneyStep collect_bet(CrapsGame& game, int player, Single commission);
// The player is paid stake x multiple less the commission; a counted payment also adds the
// stake to the total bet (a stake charged before the roll was counted then).
MoneyStep pay_bet(CrapsGame& game, int player, Single multiple, Single commission, bool counted);
// The bet comes off the table: bet code 96, every field of it cleared.
void take_down_bet(CrapsGame& game, int player);

// Settles every bet on the roll in game.die1, die2 and dice_total, with line_won / line_lost as
// the shooter decision left them; records each player's steps, take-downs and bank, and the
// house figures after, in `roll`.
void settle_bets(CrapsGame& game, RollOutcome& roll);

}  // namespace felt::craps
