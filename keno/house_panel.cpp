// F1 at the betting wait: the house's figures for today and to date, until any key.
#include "keno/keno.h"

namespace felt::keno {

void show_house_panel(const KenoGame& game, Console& con) {
  con.play_tone(330, 0.5f);
  con.move_cursor(16, 1);
  con.write_text(std::string(239, ' '));  // rows 16 and 17, row 18 up to column 79

  con.move_cursor(18, 2);
  con.write_text("House P & L To Date $");
  con.write_formatted("######", game.house_profit_to_date);
  con.move_cursor(17, 2);
  con.write_text("House P & L Today   $");
  con.write_formatted("######", game.house_pl_today);
  // The percentage needs money bet; a fresh table has none.
  if (game.total_bet_to_date > 0) {
    con.move_cursor(18, 33);
    con.write_text("House pc ");
    con.write_formatted("####.#", game.house_profit_to_date * 100 / game.total_bet_to_date);
    con.write_text("%");
  }
  con.move_cursor(17, 53);
  con.write_text("Tot $ Bet To Date  ");
  con.write_formatted("#######", game.total_bet_to_date);
  con.move_cursor(18, 53);
  con.write_text("Tot Games To Date   ");
  con.write_formatted("######", game.games_to_date);

  flush_keyboard(con);
  con.wait_key();
}

}  // namespace felt::keno
