// The only ways out of craps: F10 asks whether today's play is to be kept, Shift+Tab wipes the
// house statistics without asking. Both write the whole of "CRAPS.DAT" and start the menu
// program in this one's place.
#include <string>

#include "craps/craps.h"

namespace felt::craps {
namespace {

[[noreturn]] void leave(CrapsGame& game, Console& con, const std::string& answer) {
  con.move_cursor(25, 48);
  con.write_text(answer);
  save_state(game, con);
  if (game.events) game.events->on_saved(game);
  con.move_cursor(1, 1);
  con.start_program("LOBBY");
}

}  // namespace

void end_game(CrapsGame& game, Console& con) {
  con.move_cursor(25, 1);
  con.write_text(
      "END GAME: Do you want to save scores <Y> <N> ? _ [press <Esc> to abort command]");
  con.play_tone(110, 10);
  // No flush before this wait: a key typed ahead answers the question.
  for (;;) {
    const std::string pressed = con.wait_key();
    const std::string answer = pressed.substr(0, 1);
    if (pressed == key::text(key::kEsc)) return;
    if (answer == "N" || answer == "n") {
      game.scores_saved = false;
      if (game.events) game.events->on_end(game, TableEnd::totals_only);
      leave(game, con, answer);
    }
    if (answer == "Y" || answer == "y") {
      game.scores_saved = true;
      if (game.events) game.events->on_end(game, TableEnd::keep_scores);
      leave(game, con, answer);
    }
    con.beep();
  }
}

void reset_statistics(CrapsGame& game, Console& con) {
  game.scores_saved = false;
  game.total_bet_to_date = Double(0);
  game.house_profit_to_date = Double(0);
  game.rolls_to_date = Double(0);
  if (game.events) game.events->on_end(game, TableEnd::reset);
  leave(game, con, "X");
}

}  // namespace felt::craps
