// The keno table told by ear: each prompt of bet and spot entry, each spot taken or refused, each
// bet, name and leaving, and each game: every card's catch and payment, the numbers drawn, and
// each changed card's standing. A game is said once its draw has been shown (at the betting wait
// that follows), never while the board still flashes the numbers one by one.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "keno/draw_core.h"
#include "keno/state.h"
#include "keno/table_events.h"

namespace felt::narration {

class KenoNarrator : public keno::TableEvents {
 public:
  explicit KenoNarrator(Console& con) : con_(con) {}

  void on_start(const keno::KenoGame& game, Int16 seed) override;
  void on_bet(const keno::KenoGame& game, int card) override;
  void on_name(const keno::KenoGame& game, int card) override;
  void on_cancel(const keno::KenoGame& game, int card) override;
  void on_draw(const keno::KenoGame& game, const keno::DrawOutcome& draw) override;
  void on_end(const keno::KenoGame& game, keno::TableEnd how) override;
  void on_saved(const keno::KenoGame&) override {}
  void on_prompt(const keno::KenoGame& game, int card, keno::Prompt prompt) override;
  void on_spot(const keno::KenoGame& game, int card, int slot) override;
  void on_refused(const keno::KenoGame& game, int card, keno::Refusal why, int number) override;

 private:
  void say(std::string text, NarrationLine::Urgency urgency, NarrationLine::Detail detail,
           int seat = -1, bool standing = false);
  void say_draw(const keno::KenoGame& game, const keno::DrawOutcome& draw);
  NarrationLine::Urgency prompt_urgency();

  Console& con_;
  std::optional<keno::DrawOutcome> unsaid_draw_;  // drawn, its board still being shown
  bool round_open_ = false;  // the betting wait has been announced since the last game
  bool refused_ = false;     // the last line was a refusal: the next prompt waits for it
  std::string spot_taken_;   // "23 taken. ", said with the next spot's prompt
};

// The sentences, pure functions of the game and its outcomes.
// "Card C", or the card's player by name: "Carol, card C".
std::string card_called(const keno::KenoGame& game, int card);
// "Keno game 5: card C bet 5, caught 4 of 6, paid 18."; empty for a card that did not play.
std::string card_result_sentence(const keno::KenoGame& game, const keno::DrawOutcome& draw,
                                 int card);
// "Drawn: 3, 9, 17 ... and 80."
std::string drawn_sentence(const keno::DrawOutcome& draw);
// "Card C: bank 113; bet 5 on 6 spots."
std::string standing_sentence(const keno::KenoGame& game, int card);

}  // namespace felt::narration
