// The game's steps on the state; see draw_core.h.
#include "keno/draw_core.h"

#include "keno/payouts.h"

namespace felt::keno {

int draw_number(Random& random) {
  // Single precision throughout, as the draw has always been computed: the same seed must give
  // the same numbers. The largest unit value, 1 - 2^-24, still gives 80.
  const Single unit = random.random_unit();
  const Single scaled = unit * 80.0f + 1.0f;
  return static_cast<int>(scaled);
}

DrawnNumbers draw_numbers(Random& random) {
  DrawnNumbers numbers{};
  std::array<bool, kNumbers + 1> drawn{};
  for (int i = 1; i <= kDrawn; ++i) {
    int n = 0;
    do {
      n = draw_number(random);
    } while (drawn[static_cast<std::size_t>(n)]);
    drawn[static_cast<std::size_t>(n)] = true;
    numbers[static_cast<std::size_t>(i)] = static_cast<Int16>(n);
  }
  return numbers;
}

void clear_last_game(KenoGame& game) {
  for (int c = 1; c <= kCards; ++c) {
    game.cards[c].hits = 0;
    game.cards[c].last_win = 0;
  }
}

DrawOutcome play_draw(KenoGame& game, const DrawnNumbers& numbers) {
  DrawOutcome out;
  out.numbers = numbers;
  for (int c = 1; c <= kCards; ++c) {
    const Card& card = game.cards[c];
    CardOutcome& o = out.cards[c];
    o.stake = card.bet_amount;
    o.spot_count = card.spot_count;
    o.spots = card.spots;
    o.bank_before = card.bank;
  }
  collect_bets(game);

  game.drawn_flags.fill(false);
  for (int i = 1; i <= kDrawn; ++i) {
    const Int16 n = numbers[static_cast<std::size_t>(i)];
    game.drawn_flags.at(static_cast<std::size_t>(n)) = true;
    game.last_draw[static_cast<std::size_t>(i)] = n;
  }

  // Every slot of every card is compared: a number on several cards scores for each.
  for (int c = 1; c <= kCards; ++c) {
    Card& card = game.cards[c];
    CardOutcome& o = out.cards[c];
    Int16 hits = 0;
    for (int i = 1; i <= kDrawn; ++i) {
      for (int s = 1; s <= card.spot_count && s <= kSlots; ++s)
        if (card.spots[static_cast<std::size_t>(s)] == numbers[static_cast<std::size_t>(i)]) ++hits;
      o.hits_after[static_cast<std::size_t>(i)] = hits;
    }
    card.hits = hits;
    o.hits = hits;
  }

  pay_cards(game);

  for (int c = 1; c <= kCards; ++c) {
    out.cards[c].paid = game.cards[c].last_win;
    out.cards[c].bank_after = game.cards[c].bank;
  }
  out.games_today = game.games_today;
  out.games_to_date = game.games_to_date;
  out.house_pl_today = game.house_pl_today;
  out.house_profit_to_date = game.house_profit_to_date;
  out.total_bet_to_date = game.total_bet_to_date;
  return out;
}

}  // namespace felt::keno
