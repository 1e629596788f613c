// The fifteen card lines on rows 20 to 24 and the frame of the card area. Each line is 26 columns:
// name, letter, bet, spot count, hits, a smiling face for a winner, bank, and a double bar.
#include "console/text_codes.h"
#include "keno/keno.h"

namespace felt::keno {

void draw_cards(const KenoGame& game, Console& con) {
  con.set_colors(color::kBrightWhite, color::kBlack);
  for (int c = 1; c <= kCards; ++c) {
    const Card& card = game.cards[c];
    con.play_tone(67, 0.5f);
    con.move_cursor(card_row(c), card_column(c));
    con.write_text(card.player_name + ' ' + card_letter(c) + " $ ");
    con.write_formatted("##", card.bet_amount);
    con.write_text("  ");
    con.write_formatted("##", card.spot_count);
    con.write_text("  ");
    con.write_formatted("##", card.hits);
    if (card.last_win > 0) {
      con.write_char(1);
      con.play_tone(660, 0.5f);
    } else {
      con.write_text(" ");
    }
    con.write_formatted("#####", card.bank);
    con.set_colors(color::kBlack, color::kWhite);
    con.write_char(186);
    con.set_colors(color::kBrightWhite, color::kBlack);
  }
  con.set_colors(color::kBlack, color::kWhite);
  for (int row = 20; row <= 24; ++row) {
    con.move_cursor(row, 1);
    con.write_char(186);
  }
  // 79 blanks, not 80: a character in column 80 of row 25 would scroll the screen.
  const std::string bar(79, ' ');
  con.move_cursor(19, 1);
  con.write_text(bar);
  con.move_cursor(25, 1);
  con.write_text(bar);
  con.set_colors(color::kBrightWhite, color::kBlack);
}

}  // namespace felt::keno
