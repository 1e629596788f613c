// The operator's figures (F1 at the betting wait): dollars bet, profit to date and as a share of
// the dollars bet, today's profit or loss, games today and to date. Shown over the prompt rows and
// the help column until any key; it changes nothing.
#include "console/text_codes.h"
#include "craps/craps.h"

namespace felt::craps {

void show_house_panel(const CrapsGame& game, Console& con) {
  con.set_colors(color::kLightRed, color::kBlack);
  for (int row = 17; row <= 24; ++row) {
    con.move_cursor(row, 60);
    con.write_spaces(19);
  }
  for (int row = 15; row <= 16; ++row) {
    con.move_cursor(row, 1);
    con.write_spaces(59);
  }
  con.move_cursor(15, 1);
  con.write_text("Total $$ Bet ");
  con.write_formatted("$$##,###,###-", game.total_bet_to_date);
  // No share until a dollar has been bet: nothing to divide by.
  if (game.total_bet_to_date >= Double(1)) {
    con.move_cursor(15, 30);
    con.write_text("House % to date ");
    con.write_formatted("######,###.##",
                        game.house_profit_to_date * Double(100) / game.total_bet_to_date);
    con.write_text("%");
  }
  con.move_cursor(16, 1);
  con.write_text("House Profit ");
  con.write_formatted("$$##,###,###-", game.house_profit_to_date);
  con.move_cursor(16, 30);
  con.write_text("House P/L Today ");
  con.write_formatted("$$########.##-", game.house_pl_today);
  con.move_cursor(19, 64);
  con.write_text("GAMES PLAYED");
  con.move_cursor(21, 62);
  con.write_text("Today   ");
  con.write_formatted("########", game.rolls_today);
  con.move_cursor(22, 62);
  con.write_text("To Date ");
  con.write_formatted("########", game.rolls_to_date);
  flush_keyboard(con);
  con.wait_key();
}

}  // namespace felt::craps
