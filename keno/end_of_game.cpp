// The two ways out: F10 with the question whether to keep the day's play, and Shift+Tab, which
// clears the totals to date. Both write "KENO.DAT" and hand the machine to the menu program.
#include "keno/keno.h"

namespace felt::keno {

void end_game(KenoGame& game, Console& con) {
  con.move_cursor(25, 1);
  con.write_spaces(10);
  con.write_text("END GAME: Do you want to save game scores? Press <Y> or <N> ");
  con.write_spaces(9);
  con.move_cursor(18, 1);
  con.write_spaces(79);
  con.move_cursor(17, 1);
  con.write_spaces(79);
  con.move_cursor(17, 30);
  con.write_text("Press <Esc> to Abort");

  for (;;) {
    flush_keyboard(con);
    con.play_tone(37, 10);
    const std::string pressed = con.wait_key();
    if (pressed == key::text(key::kEsc)) {
      con.beep();
      return;
    }
    if (pressed == "y" || pressed == "Y") {
      game.scores_saved = true;
      if (game.events) game.events->on_end(game, TableEnd::keep_scores);
      break;
    }
    if (pressed == "n" || pressed == "N") {
      game.scores_saved = false;
      if (game.events) game.events->on_end(game, TableEnd::totals_only);
      break;
    }
    // Any other key: the low tone again.
  }
  save_state(game, con);
  if (game.events) game.events->on_saved(game);
  con.start_program("LOBBY");
}

void reset_statistics(KenoGame& game, Console& con) {
  game.scores_saved = false;
  game.total_bet_to_date = 0;
  game.house_profit_to_date = 0;
  game.games_to_date = 0;
  if (game.events) game.events->on_end(game, TableEnd::reset);
  save_state(game, con);
  if (game.events) game.events->on_saved(game);
  con.start_program("LOBBY");
}

}  // namespace felt::keno
