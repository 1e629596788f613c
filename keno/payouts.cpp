// Money: collecting the standing bets before a draw and paying the cards after it. Pure arithmetic
// on the game state; the draw is in draw_core.cpp and the screen in draw.cpp.
#include <algorithm>

#include "keno/payouts.h"

namespace felt::keno {

int card_payout(int spot_count, int hits, int bet_amount) {
  // Worked out in full before the cap: eight of eight at 2 dollars is 36000, paid as 25000.
  const int win = payout_multiple(spot_count, hits) * bet_amount;
  return std::min(win, kPayoutCap);
}

void collect_bets(KenoGame& game) {
  for (int c = 1; c <= kCards; ++c) {
    Card& card = game.cards[c];
    card.bank -= card.bet_amount;
    game.total_bet_to_date += card.bet_amount;
    game.house_pl_today += card.bet_amount;
    game.house_profit_to_date += card.bet_amount;
  }
  game.games_today += 1;
  game.games_to_date += 1;
}

void pay_cards(KenoGame& game) {
  for (int c = 1; c <= kCards; ++c) {
    Card& card = game.cards[c];
    const int win = card_payout(card.spot_count, card.hits, card.bet_amount);
    card.last_win = static_cast<Int16>(win);
    card.bank += win;
    game.house_pl_today -= win;
    game.house_profit_to_date -= win;
  }
}

}  // namespace felt::keno
