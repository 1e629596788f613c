// The players of the table: naming a card's player (Ctrl+letter at the betting wait) and clearing
// a card when its player leaves (F9 in the bet field).
#include "console/text_codes.h"
#include "keno/keno.h"

namespace felt::keno {

void name_player(KenoGame& game, Console& con, int c) {
  con.play_tone(330, 0.5f);
  con.set_colors(color::kBlack, color::kGreen);
  con.move_cursor(18, 28);
  con.write_text(std::string(" ENTER NAME FOR PLAYER ") + card_letter(c));
  con.move_cursor(25, 1);
  con.write_spaces(79);

  con.set_colors(color::blinking(color::kBlack), color::kWhite);
  con.move_cursor(card_row(c), card_column(c));
  con.write_text("____");
  for (int k = 0; k < 4; ++k) con.write_char(control::kCursorLeft);

  con.set_colors(color::kLightMagenta, color::kBlack);
  flush_keyboard(con);
  std::string entry_text;
  for (;;) {
    const std::string pressed = con.wait_key();
    const int code = static_cast<unsigned char>(pressed[0]);
    if (pressed == key::text(key::kEsc)) {  // the name stays as it was
      draw_cards(game, con);
      return;
    }
    if (pressed == key::text(key::kReturn)) break;
    if (pressed == key::text(key::kSpace)) {
      con.beep();
      continue;
    }
    if (pressed == key::text(key::kBackspace)) {
      if (entry_text.empty()) continue;
      entry_text.pop_back();
      con.write_char(control::kCursorLeft);
      con.write_text(" ");
      con.write_char(control::kCursorLeft);
      continue;
    }
    // Digits, blanks, punctuation below A and extended keys (code 0) are no part of a name.
    if (code < 65 || code > 127) continue;
    con.write_text(pressed);
    entry_text += pressed;
    if (entry_text.size() == 5) {  // a fifth character is shown, erased and the name taken
      con.write_char(control::kCursorLeft);
      con.write_text(" ");
      entry_text.resize(4);
      break;
    }
  }
  game.cards[c].player_name = (entry_text + "    ").substr(0, 4);
  if (game.events) game.events->on_name(game, c);
  con.play_tone(330, 0.5f);
  draw_cards(game, con);
}

void cancel_player(KenoGame& game, Console& con, int c) {
  // The leaving player takes the card's result along: the bank goes too.
  if (game.events) game.events->on_cancel(game, c);
  clear_card(game, c);
  con.play_tone(330, 0.5f);
  draw_cards(game, con);
  draw_board(game, con);
}

void clear_card(KenoGame& game, int c) {
  Card& card = game.cards[c];
  card.bank = 0;
  card.bet_amount = 0;
  card.last_win = 0;
  card.spot_count = 0;
  card.hits = 0;
  card.player_name = "Card";
  card.spots.fill(0);
}

}  // namespace felt::keno
