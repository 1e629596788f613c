// What the keno table tells a listener while it is played (the journal of play listens): the
// session's start, each command that changes money or cards, each game, and the operator's way
// out. The routines call these through KenoGame::events when one is set; a listener's trouble is
// its own (it must not throw into the game).
#pragma once

#include "console/number.h"

namespace felt::keno {

struct KenoGame;
struct DrawOutcome;

// How the operator ended the session: F10 then Y or N, or Shift+Tab.
enum class TableEnd { keep_scores, totals_only, reset };

// What the table asks for: the betting wait's command, a card's bet, its next spot.
enum class Prompt { bets, amount, spot };

// Why entry turned something down: a bet over the house limit; a spot that is no number from 1
// to 80; a number the card already holds.
enum class Refusal { over_limit, not_a_spot, spot_taken };

class TableEvents {
 public:
  virtual ~TableEvents() = default;
  // The statistics file is loaded; `seed` is what the generator was seeded with.
  virtual void on_start(const KenoGame& game, Int16 seed) = 0;
  // The card's bet and spots have been entered: the game holds them.
  virtual void on_bet(const KenoGame& game, int card) = 0;
  // The card's player has been named; the game holds the name.
  virtual void on_name(const KenoGame& game, int card) = 0;
  // The card's player leaves; called before the card is cleared.
  virtual void on_cancel(const KenoGame& game, int card) = 0;
  // A game has been drawn and paid.
  virtual void on_draw(const KenoGame& game, const DrawOutcome& draw) = 0;
  // Before the statistics file is written for the way out.
  virtual void on_end(const KenoGame& game, TableEnd how) = 0;
  // The statistics file has been written for that way out: only now is the session over. A
  // process killed in between has not ended it, and its last game can still be taken up again.
  virtual void on_saved(const KenoGame& game) = 0;

  // Entry as it goes, for listeners that tell it by ear; no money moves in them, so the journal
  // does not listen. `card` is 0 for the betting wait's prompt.
  virtual void on_prompt(const KenoGame& /*game*/, int /*card*/, Prompt) {}
  // The card now holds a spot in `slot` (1..15).
  virtual void on_spot(const KenoGame& /*game*/, int /*card*/, int /*slot*/) {}
  // `number` is the spot refused (0 for a bet refused).
  virtual void on_refused(const KenoGame& /*game*/, int /*card*/, Refusal, int /*number*/) {}
};

}  // namespace felt::keno
