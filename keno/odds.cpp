// Keno chances by counting: every draw of 20 numbers from 80 is equally likely, so the chance of
// catching k of n marked numbers is the number of draws that do so over C(80, 20). The sums are
// kept in exact integers and divided once at the end.
#include "keno/odds.h"

#include <algorithm>

#include "keno/keno.h"

namespace felt::keno {

namespace {

// C(n, k) for n <= 80; the running product stays exact because each step divides exactly.
std::uint64_t choose(int n, int k) {
  if (k < 0 || k > n) return 0;
  k = std::min(k, n - k);
  unsigned __int128 result = 1;
  for (int i = 1; i <= k; ++i) result = result * static_cast<unsigned>(n - k + i) / static_cast<unsigned>(i);
  return static_cast<std::uint64_t>(result);
}

double ratio(unsigned __int128 numerator, unsigned __int128 denominator) {
  return static_cast<double>(static_cast<long double>(numerator) / static_cast<long double>(denominator));
}

}  // namespace

std::uint64_t draws_total() { return choose(kNumbers, kDrawn); }

std::uint64_t draws_catching(int spots, int hits) {
  return choose(spots, hits) * choose(kNumbers - spots, kDrawn - hits);
}

double return_per_dollar(int spots, int bet_amount) {
  if (bet_amount <= 0) return 0;
  unsigned __int128 paid = 0;  // dollars paid, summed over every possible draw
  for (int hits = 0; hits <= spots; ++hits) {
    paid += static_cast<unsigned __int128>(draws_catching(spots, hits)) *
            static_cast<unsigned>(card_payout(spots, hits, bet_amount));
  }
  return ratio(paid, static_cast<unsigned __int128>(draws_total()) * static_cast<unsigned>(bet_amount));
}

double return_variance_per_dollar(int spots, int bet_amount) {
  if (bet_amount <= 0) return 0;
  // Sum of pay^2 over every draw: at most 3.6e18 draws x 25000^2, well inside 128 bits.
  unsigned __int128 squares = 0;
  for (int hits = 0; hits <= spots; ++hits) {
    const auto pay = static_cast<unsigned __int128>(card_payout(spots, hits, bet_amount));
    squares += static_cast<unsigned __int128>(draws_catching(spots, hits)) * pay * pay;
  }
  const auto bet = static_cast<unsigned __int128>(bet_amount);
  const double mean = return_per_dollar(spots, bet_amount);
  return ratio(squares, static_cast<unsigned __int128>(draws_total()) * bet * bet) - mean * mean;
}

int first_capped_bet(int spots) {
  for (int bet = 1; bet <= kHouseLimit; ++bet)
    for (int hits = 0; hits <= spots; ++hits)
      if (card_payout(spots, hits, bet) < payout_multiple(spots, hits) * bet) return bet;
  return 0;
}

SpotCountOdds spot_count_odds(int spots) {
  SpotCountOdds odds;
  odds.spots = spots;
  const std::uint64_t total = draws_total();
  int top_pay = 0;
  for (int hits = 1; hits <= spots; ++hits) top_pay = std::max(top_pay, card_payout(spots, hits, 1));
  std::uint64_t paid_draws = 0;
  std::uint64_t gain_draws = 0;
  std::uint64_t top_draws = 0;
  for (int hits = 0; hits <= spots; ++hits) {
    const std::uint64_t draws = draws_catching(spots, hits);
    odds.catch_chance[hits] = ratio(draws, total);
    const int pay = card_payout(spots, hits, 1);
    if (pay > 0) paid_draws += draws;
    if (pay > 1) gain_draws += draws;  // the cap never brings a pay down to the stake
    if (pay > 0 && pay == top_pay) top_draws += draws;
  }
  odds.paid_chance = ratio(paid_draws, total);
  odds.gain_chance = ratio(gain_draws, total);
  odds.top_chance = ratio(top_draws, total);
  odds.first_capped_bet = first_capped_bet(spots);
  odds.return_at_1 = return_per_dollar(spots, 1);
  odds.return_at_20 = return_per_dollar(spots, kHouseLimit);
  return odds;
}

std::array<SpotCountOdds, kSlots + 1> all_spot_count_odds() {
  std::array<SpotCountOdds, kSlots + 1> all{};
  for (int spots = 1; spots <= kSlots; ++spots) all[spots] = spot_count_odds(spots);
  return all;
}

}  // namespace felt::keno
