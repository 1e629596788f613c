// Start-up and the betting wait: the one point every command returns to. The wait draws its
// prompts, drops typed-ahead keys and hands one key to its command; a key it does not know is
// answered with a beep and a new wait, without redrawing.
#include "console/number_format.h"
#include "console/text_codes.h"
#include "keno/keno.h"

namespace felt::keno {

void flush_keyboard(Console& con) { con.flush_keyboard(kFlushCount); }

void start_up(KenoGame& game, Console& con) {
  // The seed is the seconds then the minutes of the clock text: 12:34:56 gives 5634.
  const std::string clock = con.time_of_day();
  const Int16 seed = text_to_integer(clock.substr(6, 2) + clock.substr(3, 2));
  con.seed_random(seed);

  con.show_key_line(false);
  con.set_colors(color::kBrightWhite, color::kBlack);
  // Empty key texts make F1 to F10 arrive as their extended codes.
  for (int n = 1; n <= 10; ++n) con.set_key_text(n, "");

  load_state(game, con);
  if (game.events) game.events->on_start(game, seed);
  con.clear_screen();
  draw_table(game, con);
}

void betting_wait(KenoGame& game, Console& con) {
  con.move_cursor(16, 1);
  con.write_text(std::string(239, ' '));  // rows 16 and 17, row 18 up to column 79

  con.set_colors(color::blinking(color::kBlack), color::kWhite);
  con.move_cursor(25, 1);
  con.write_spaces(26);
  con.write_text("Press < Space Bar > to Play ");
  con.write_spaces(23);

  con.set_colors(color::kBlack, color::kWhite);
  con.move_cursor(19, 1);
  con.write_spaces(4);
  con.write_text("Press Card Letter to Place BET / Press <Ctrl> Card Letter to Name Player");
  con.write_spaces(3);
  con.move_cursor(25, 1);
  con.write_text(" Press <F1> to see P & L");
  con.move_cursor(25, 56);
  con.write_text("Press <F10> to END game ");

  con.set_colors(color::kBrightWhite, color::kBlack);
  con.move_cursor(17, 29);
  con.write_text(" YOU MAY NOW PLACE BETS ");
  if (game.events) game.events->on_prompt(game, 0, Prompt::bets);

  for (;;) {
    flush_keyboard(con);
    const std::string pressed = con.wait_key();
    if (pressed == key::text(key::kShiftTab)) reset_statistics(game, con);
    // An extended key has code 0 here and so matches none of the ranges below.
    const int key_code = static_cast<unsigned char>(pressed[0]);
    if (key_code == ' ') return play_game(game, con);
    if (pressed == key::text(key::f(10))) return end_game(game, con);
    if (pressed == key::text(key::f(1))) return show_house_panel(game, con);
    if (key_code >= 'a' && key_code <= 'o') return enter_bet(game, con, key_code - 'a' + 1);
    if (key_code >= 'A' && key_code <= 'O') return enter_bet(game, con, key_code - 'A' + 1);
    // Ctrl+A to Ctrl+O; Backspace, Tab and Return share the codes of Ctrl+H, Ctrl+I and Ctrl+M.
    if (key_code >= key::ctrl('A').code && key_code <= key::ctrl('O').code) {
      return name_player(game, con, key_code);
    }
    con.beep();
  }
}

void run_keno(KenoGame& game, Console& con) {
  start_up(game, con);
  for (;;) betting_wait(game, con);
}

}  // namespace felt::keno
