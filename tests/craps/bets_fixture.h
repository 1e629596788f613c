// A headless table for the bet tests: a console on the fake clock, a fresh game, bets put on the
// table the way the bet entry stores them, and rolls with chosen dice through the roll core's
// play_roll (the same steps the roll sequence plays, without the animation).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/console.h"
#include "craps/craps.h"
#include "craps/roll_core.h"
#include "craps/state.h"
#include "craps/tables.h"
#include "testing/headless_backend.h"
#include "tests/craps/spot_printer.h"

namespace felt::craps::test {

// Puts a bet on the table the way placing it in the bet entry does.
inline void put_bet(CrapsGame& game, int p, Spot spot, Single amount) {
  PlayerRecord& r = game.players[p];
  r = PlayerRecord{.bank = r.bank};
  r.bet_amount = amount;
  store_bet(game, p, spot);
}

// Rolls that bring a fresh shooter to a point: 2+2 for 4, 3+3 for 6 ...
inline RollOutcome set_point(CrapsGame& game, int point) {
  const int low = point / 2;
  return play_roll(game, static_cast<Int16>(low), static_cast<Int16>(point - low));
}

// A player's bank rebuilt from the bank before the roll and the steps the outcome lists, with the
// arithmetic each step states.
inline Single replay_bank(const PlayerOutcome& o) {
  Single bank = o.bank_before;
  for (int i = 0; i < o.step_count; ++i) {
    const MoneyStep& s = o.steps[static_cast<std::size_t>(i)];
    if (s.kind == MoneyKind::collected)
      bank = (bank - s.stake) - s.commission;
    else
      bank += s.win;
  }
  return bank;
}

class Table : public ::testing::Test {
 protected:
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  CrapsGame game;
};

}  // namespace felt::craps::test
