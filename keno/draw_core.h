// One keno game as pure steps over the game state, without screen or sound: the twenty numbers
// drawn, every card's hits counted, the bets collected and the cards paid. play_draw returns all
// of it as a DrawOutcome; the board animation (draw.cpp) only shows it. A series of outcomes is
// enough to rebuild every card's bank and the house figures game by game.
#pragma once

#include <array>

#include "console/number.h"
#include "console/random.h"
#include "keno/state.h"
#include "keno/tables.h"

namespace felt::keno {

// The numbers of one game in draw order, 1..20 (entry 0 unused).
using DrawnNumbers = std::array<Int16, kDrawn + 1>;

struct CardOutcome {
  Int16 stake = 0;  // the bet collected
  Int16 spot_count = 0;
  std::array<Int16, kSlots + 1> spots{};  // 1..15 as the card held them
  // The card's hits after each drawn number, 1..20 (entry 0 = 0): the animation flashes every
  // step up. A number on two slots of a card counts twice.
  std::array<Int16, kDrawn + 1> hits_after{};
  Int16 hits = 0;
  Int16 paid = 0;
  Double bank_before;  // before the stake was collected
  Double bank_after;
};

struct DrawOutcome {
  DrawnNumbers numbers{};
  std::array<CardOutcome, kCards + 1> cards{};  // 1..15
  // The house after the game.
  Double games_today;
  Double games_to_date;  // the number of this game
  Double house_pl_today;
  Double house_profit_to_date;
  Double total_bet_to_date;
};

// One drawn number: the whole part of random_unit x 80 + 1, in single precision.
int draw_number(Random& random);
// Twenty different numbers: a number already drawn is drawn again.
DrawnNumbers draw_numbers(Random& random);

// A new game starts: the last game's hits and wins are cleared from the cards.
void clear_last_game(KenoGame& game);
// Plays a game of these twenty different numbers (1..80): collects the bets, records the draw,
// counts every card's hits and pays the cards.
DrawOutcome play_draw(KenoGame& game, const DrawnNumbers& numbers);

}  // namespace felt::keno
