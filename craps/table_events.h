// What the table tells a listener while it is played (the journal of play listens): the session's
// start, each command that changes money or seats, each roll, and the operator's way out. The game
// routines call these through CrapsGame::events when one is set; they never learn who listens,
// and a listener's trouble is its own (it must not throw into the game).
#pragma once

#include "console/number.h"
#include "craps/spot.h"

namespace felt::craps {

struct CrapsGame;
struct RollOutcome;

// How the operator ended the session: F10 then Y or N, or Shift+Tab.
enum class TableEnd { keep_scores, totals_only, reset };

// What the table asks for: the betting wait's command, a bet's amount, its spot (the marker).
enum class Prompt { bets, amount, spot };

// Why bet entry turned something down: the bet may not move now; an amount over 500 (the field
// is offered again); an amount over the spot's house limit (cut to the limit); a spot closed at
// this point of the shooter's cycle.
enum class Refusal { bet_locked, over_amount_limit, over_house_limit, illegal_bet };

class TableEvents {
 public:
  virtual ~TableEvents() = default;
  // The statistics file is loaded; `seed` is what the generator was seeded with.
  virtual void on_start(const CrapsGame& game, Int16 seed) = 0;
  // The player's bet entry placed a bet: the game holds its amount and spot (amount 0: none).
  virtual void on_bet(const CrapsGame& game, int player) = 0;
  // The player has been named; the game holds the name.
  virtual void on_name(const CrapsGame& game, int player) = 0;
  // The player leaves; called before the seat is cleared, so the game still holds what goes.
  virtual void on_cancel(const CrapsGame& game, int player) = 0;
  // A roll has been played and settled.
  virtual void on_roll(const CrapsGame& game, const RollOutcome& roll) = 0;
  // Before the statistics file is written for the way out.
  virtual void on_end(const CrapsGame& game, TableEnd how) = 0;
  // The statistics file has been written for that way out: only now is the session over. A
  // process killed in between has not ended it, and its last roll can still be taken up again.
  virtual void on_saved(const CrapsGame& game) = 0;

  // Bet entry as it goes, for listeners that tell it by ear; no money moves in them, so the
  // journal does not listen. `player` is 0 for the betting wait's prompt.
  virtual void on_prompt(const CrapsGame& /*game*/, int /*player*/, Prompt) {}
  // The marker stands on `spot`: where placement starts (right after the marker prompt), then
  // after each move.
  virtual void on_marker(const CrapsGame& /*game*/, int /*player*/, Spot) {}
  // Called once the game holds what the refusal left (a cut amount, a cleared one).
  virtual void on_refused(const CrapsGame& /*game*/, int /*player*/, Refusal) {}
};

}  // namespace felt::craps
