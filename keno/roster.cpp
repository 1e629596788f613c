// The players of the table: naming a card's player (Ctrl+letter at the betting wait) and clearing
// a card when its player leaves (F9 in the bet field).
#include "keno/keno.h"

namespace felt::keno {

namespace {

constexpr char kLeft = 29;  // moves the cursor one column left, writes nothing

}  // namespace

void name_player(KenoGame& game, Console& con, int c) {
  con.play_tone(330, 0.5f);
  con.set_colors(0, 2);
  con.move_cursor(18, 28);
  con.write_text(std::string(" ENTER NAME FOR PLAYER ") + card_letter(c));
  con.move_cursor(25, 1);
  con.write_spaces(79);

  con.set_colors(16, 7);
  con.move_cursor(card_row(c), card_column(c));
  con.write_text("____");
  for (int k = 0; k < 4; ++k) con.write_char(kLeft);

  con.set_colors(13, 0);
  flush_keyboard(con);
  std::string entry_text;
  for (;;) {
    const std::string key = con.wait_key();
    const int code = static_cast<unsigned char>(key[0]);
    if (key.size() == 1 && code == 27) {  // Esc: the name stays as it was
      draw_cards(game, con);
      return;
    }
    if (key.size() == 1 && code == 13) break;
    if (key.size() == 1 && code == ' ') {
      con.beep();
      continue;
    }
    if (key.size() == 1 && code == 8) {
      if (entry_text.empty()) continue;
      entry_text.pop_back();
      con.write_char(kLeft);
      con.write_text(" ");
      con.write_char(kLeft);
      continue;
    }
    // Digits, blanks, punctuation below A and extended keys (code 0) are no part of a name.
    if (code < 65 || code > 127) continue;
    con.write_text(key);
    entry_text += key;
    if (entry_text.size() == 5) {  // a fifth character is shown, erased and the name taken
      con.write_char(kLeft);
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
  Card& card = game.cards[c];
  card.bank = 0;
  card.bet_amount = 0;
  card.last_win = 0;
  card.spot_count = 0;
  card.hits = 0;
  card.player_name = "Card";
  card.spots.fill(0);
  con.play_tone(330, 0.5f);
  draw_cards(game, con);
  draw_board(game, con);
}

}  // namespace felt::keno
