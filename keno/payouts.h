// The money of a keno game: what a card is paid, collecting the standing bets before a draw and
// paying the cards after it. Pure arithmetic on the game state; no screen.
#pragma once

#include "keno/state.h"

namespace felt::keno {

// What a card is paid for one game, capped.
int card_payout(int spot_count, int hits, int bet_amount);
// Collects every card's bet and counts the game in the house totals.
void collect_bets(KenoGame& game);
// Pays every card from the table by its spots and hits and moves the house totals.
void pay_cards(KenoGame& game);

}  // namespace felt::keno
