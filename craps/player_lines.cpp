// The eight player lines, rows 17 to 24: name, letter, bet name, stake and bank, with "=" and
// the come point of a travelled come bet and a green "*" on bets that can no longer be changed.
#include "console/text_codes.h"
#include "craps/craps.h"
#include "craps/tables.h"

namespace felt::craps {
namespace {

// The come point of a travelled come or don't come bet. A bet placed during this betting turn
// has none yet: its come_roll names the roll still to come, whose history entry holds an older
// total, so it shows no "=" until that roll has been made.
bool come_point_known(const PlayerRecord& r) {
  return r.come_roll > kNoComeRoll && r.come_point != kNoRoll;
}

}  // namespace

void show_player_lines(const CrapsGame& game, Console& con) {
  con.set_colors(color::kBrightWhite, color::kBlack);
  for (int p = 1; p <= kPlayers; ++p) {
    const PlayerRecord& r = game.players[p];
    const int row = 16 + p;
    con.move_cursor(row, 1);
    const bool bet_present = is_spot(r.bet_code);
    if (r.bet_amount == 0 || !bet_present) con.set_colors(color::kGreen, color::kBlack);

    con.write_text(game.player_name[p]);
    con.write_text(" ");
    con.write_char(static_cast<std::uint8_t>(64 + p));
    con.write_text(" ");
    if (bet_present) con.write_text(label_table[static_cast<std::size_t>(number(r.bet_code))]);
    con.tab_to_column(30);
    con.write_text("Bet $");
    con.write_formatted("###", r.bet_amount);
    con.write_text("   Bank = $");
    con.write_formatted("###,###.##-", r.bank);

    if (come_point_known(r)) {
      con.move_cursor(row, 25);
      con.write_text("=");
      con.write_number(static_cast<Int16>(r.come_point));
    }
    if (r.come_roll > kNoComeRoll || r.hardway_flag) {
      con.set_colors(color::kGreen, color::kBlack);
      con.move_cursor(row, 29);
      con.write_text("*");
    }
    if (is_line_spot(spot_of(r)) && game.point > 0) {
      con.set_colors(color::kGreen, color::kBlack);
      con.move_cursor(row, 29);
      con.write_text("*");
    }
    con.set_colors(color::kBrightWhite, color::kBlack);
  }
  con.set_colors(color::kBrightWhite, color::kBlack);
}

}  // namespace felt::craps
