// A headless table for the bet tests: a console on the fake clock, a fresh game, and a roll with
// chosen dice that goes through the same steps as the real one (charge the one-roll bets, record
// the total, the shooter decision, settlement) without the animation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/headless_backend.h"
#include "craps/craps.h"
#include "craps/dice.h"
#include "craps/state.h"
#include "craps/tables.h"

namespace felt::craps::test {

inline bool is_one_roll_spot(int spot) {
  return spot == 18 || spot == 21 || spot == 22 || spot == 23 || spot == 28 || spot == 29;
}

// Puts a bet on the table the way placing it in the bet entry does.
inline void put_bet(CrapsGame& game, int p, int spot, Single amount) {
  PlayerRecord& r = game.players[p];
  r = PlayerRecord{.bank = r.bank};
  r.bet_amount = amount;
  store_bet(game, p, spot);
}

inline void roll(CrapsGame& game, Console& con, int die1, int die2) {
  game.line_won = 0;
  game.line_lost = 0;
  game.rolls_to_date += Double(1);
  game.rolls_today += 1;
  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    r.placed_since_roll = 0;
    if (r.bet_amount == 0) r.box_number = 0;
    if (is_one_roll_spot(static_cast<int>(r.bet_code))) collect_bet(game, p);
  }
  game.die1 = static_cast<Int16>(die1);
  game.die2 = static_cast<Int16>(die2);
  game.dice_total = static_cast<Int16>(die1 + die2);
  record_roll(game, con);
  show_shooter_decision(game, con);
  settle_bets(game, con);
}

// Rolls that bring a fresh shooter to a point: 2+2 for 4, 3+3 for 6 ...
inline void set_point(CrapsGame& game, Console& con, int point) {
  const int low = point / 2;
  roll(game, con, low, point - low);
}

class Table : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  CrapsGame game;
};

}  // namespace felt::craps::test
