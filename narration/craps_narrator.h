// The craps table told by ear: a listener on the table's events that says, in the order they
// happen, each prompt of bet entry, each marker move and refusal, each bet, name and leaving, and
// each roll with every seat's money, then each changed seat's standing (bank and bet). It speaks
// through the console's narrate; the back end decides where that goes and how much is kept.
#pragma once

#include <string>

#include "console/console.h"
#include "craps/roll_outcome.h"
#include "craps/state.h"
#include "craps/table_events.h"

namespace felt::narration {

class CrapsNarrator : public craps::TableEvents {
 public:
  explicit CrapsNarrator(Console& con) : con_(con) {}

  void on_start(const craps::CrapsGame& game, Int16 seed) override;
  void on_bet(const craps::CrapsGame& game, int player) override;
  void on_name(const craps::CrapsGame& game, int player) override;
  void on_cancel(const craps::CrapsGame& game, int player) override;
  void on_roll(const craps::CrapsGame& game, const craps::RollOutcome& roll) override;
  void on_end(const craps::CrapsGame& game, craps::TableEnd how) override;
  void on_saved(const craps::CrapsGame&) override {}
  void on_prompt(const craps::CrapsGame& game, int player, craps::Prompt prompt) override;
  void on_marker(const craps::CrapsGame& game, int player, craps::Spot spot) override;
  void on_refused(const craps::CrapsGame& game, int player, craps::Refusal why) override;

 private:
  void say(std::string text, NarrationLine::Urgency urgency, NarrationLine::Detail detail,
           int seat = -1, bool standing = false);
  void say_standing(const craps::CrapsGame& game, int player);

  // Interrupt, unless a refusal was just said.
  NarrationLine::Urgency prompt_urgency();

  Console& con_;
  bool round_open_ = false;     // the betting wait has been announced since the last roll
  bool marker_prompt_ = false;  // the marker prompt waits for the marker's first place
  bool refused_ = false;        // the last line was a refusal
};

// The sentences, for the narrator and its tests: pure functions of the game and its outcomes.
// The player as the narration names him: his name, or "Player A" while he has none of his own.
std::string player_called(const craps::CrapsGame& game, int player);
// The spot as a sentence names it: "the pass line", "box 4 to come", "don't pass".
std::string spot_phrase(craps::Spot spot);
// "Roll 12: four and three, seven. Seven out."
std::string roll_sentence(const craps::RollOutcome& roll);
// What the roll did to the player's money, step by step ("Alice pays 10 and wins 20 and wins 10 on
// the field."); empty when no money moved.
std::string money_sentence(const craps::CrapsGame& game, int player,
                           const craps::PlayerOutcome& outcome);
// "Alice: bank 490; bet 10 on the pass line."
std::string standing_sentence(const craps::CrapsGame& game, int player);

}  // namespace felt::narration
