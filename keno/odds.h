// What each spot count pays and returns, for the "Rules and odds" pages. The chances come from
// counting draws (catching k of n marked numbers when 20 of 80 are drawn), the money from the
// game's own payout lookup (card_payout, with its cap), so the figures follow the table as the
// game pays it. Pure arithmetic: no screen, no state.
#pragma once

#include <array>
#include <cstdint>

#include "keno/tables.h"

namespace felt::keno {

// Number of different draws of 20 from 80: C(80, 20), about 3.5e18 (fits 64 bits).
std::uint64_t draws_total();
// Draws that catch exactly `hits` of `spots` marked numbers: C(n, k) x C(80 - n, 20 - k).
std::uint64_t draws_catching(int spots, int hits);

struct SpotCountOdds {
  int spots = 0;
  std::array<double, kSlots + 1> catch_chance{};  // by hits 0..15
  double return_at_1 = 0;    // paid back per dollar bet, on average, at a 1-dollar bet
  double return_at_20 = 0;   // the same at 20 dollars, where the cap cuts the top prizes
  double paid_chance = 0;    // chance that the card is paid anything
  double gain_chance = 0;    // chance that it is paid more than its stake (a pay of 1 is not)
  int first_capped_bet = 0;  // the smallest bet whose pay the cap cuts; 0 when no bet up to 20
  double top_chance = 0;     // chance of the largest payment of the row
};

// Average amount paid back per dollar of a `bet_amount` bet on a card of `spots` spots (a return
// of 0.75 means the house keeps 25 cents of every dollar).
double return_per_dollar(int spots, int bet_amount);

// The variance of the amount paid back per dollar of such a bet in one game: the spread of a
// card's result, for telling luck from a fault.
double return_variance_per_dollar(int spots, int bet_amount);

// The smallest bet, 1 to kHouseLimit dollars, at which some catch of a `spots` card would pay
// more than kPayoutCap before the cap; 0 when the cap never cuts within the house limit.
int first_capped_bet(int spots);

SpotCountOdds spot_count_odds(int spots);
std::array<SpotCountOdds, kSlots + 1> all_spot_count_odds();  // 1..15; entry 0 unused

}  // namespace felt::keno
