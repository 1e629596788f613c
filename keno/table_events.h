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
};

}  // namespace felt::keno
