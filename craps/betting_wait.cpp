// The betting wait: the one place every command returns to. It redraws its own prompts from
// scratch (help column, the boxed prompt over the player lines, row 25 with the game number),
// throws away keys typed ahead, reads one key and runs the command it selects.
#include <string>

#include "console/text_codes.h"
#include "craps/craps.h"
#include "craps/tables.h"

namespace felt::craps {
namespace {

constexpr int kHelpTop = 18;
constexpr int kHelpBottom = 23;
constexpr int kHelpColumn = 60;
constexpr int kFirstHelpLabel = 30;  // row 18 shows entry 30, and so on down

void draw_prompts(const CrapsGame& game, Console& con) {
  con.set_colors(color::kLightRed, color::kBlack);
  for (int row = kHelpTop; row <= kHelpBottom; ++row) {
    con.move_cursor(row, kHelpColumn);
    con.write_text(" ");
    con.write_text(label_table[static_cast<std::size_t>(row - kHelpTop + kFirstHelpLabel)]);
  }

  con.set_colors(color::kGreen, color::kBlack);
  con.move_cursor(15, 1);
  con.write_spaces(59);
  con.move_cursor(16, 1);
  con.write_spaces(59);
  con.play_tone(100, 1);

  con.move_cursor(25, 1);
  con.set_colors(color::kGreen, color::kBlack);
  con.write_spaces(79);
  con.move_cursor(25, 14);
  con.set_colors(color::blinking(color::kBlack), color::kGreen);
  con.write_text("Press <Space Bar> to start game");
  con.move_cursor(25, 62);
  con.set_colors(color::kGreen, color::kBlack);
  con.write_text("GAME #");
  con.write_number(Single(game.rolls_today + 1));
  con.write_text("Next");

  con.move_cursor(15, 72);
  con.write_formatted("##", game.shooter_passes);
  con.move_cursor(15, 66);
  con.write_formatted("##", game.shooter_rolls);

  const std::string rule18(18, '\xC4');
  const std::string rule6(6, '\xC4');
  con.move_cursor(15, 1);
  con.set_colors(color::kLightRed, color::kBlack);
  con.write_text("\xDA" + rule18);
  con.set_colors(color::kBlack, color::kWhite);
  con.write_text(" Place ALL bets now ");
  con.set_colors(color::kLightRed, color::kBlack);
  con.write_text(rule18 + "\xBF");
  con.move_cursor(16, 1);
  con.write_text("\xC0" + rule6 + "Press players <Letter> and enter dollars bet" + rule6 + "\xD9");
}

void clear_help_column(Console& con) {
  for (int row = kHelpTop; row <= kHelpBottom; ++row) {
    con.move_cursor(row, kHelpColumn);
    con.write_spaces(19);
  }
}

}  // namespace

void flush_keyboard(Console& con) { con.flush_keyboard(30); }

void betting_wait(CrapsGame& game, Console& con) {
  draw_prompts(game, con);
  con.set_colors(color::kBrightWhite, color::kBlack);
  if (game.events) game.events->on_prompt(game, 0, Prompt::bets);
  flush_keyboard(con);
  const std::string key_pressed = con.wait_key();

  if (key_pressed == key::text(key::f(1))) return show_house_panel(game, con);
  if (key_pressed == key::text(key::kShiftTab)) reset_statistics(game, con);
  // Clears "BET LOCKED IN" or "*ILLEGAL BET/RE-DO" left by the bet entry.
  con.move_cursor(17, 60);
  con.write_spaces(19);
  if (key_pressed == key::text(key::f(10))) return end_game(game, con);
  clear_help_column(con);
  const int key_code = key_code_of(key_pressed);
  if (key_pressed == key::text(key::kSpace)) return play_game(game, con);
  if (key_pressed == key::text(key::f(9))) {
    // F9 cancels a player only inside that player's amount entry.
    con.move_cursor(19, 64);
    con.set_colors(color::kBrightWhite, color::kBlack);
    con.write_text("PRESS LETTER  ");
    con.busy_pause(1000, CounterKind::integer);
    return;
  }
  // Ctrl+A..Ctrl+H are the codes 1..8, the player numbers; Backspace arrives as 8 and so names
  // player H.
  if (key_code >= key::ctrl('A').code && key_code <= key::ctrl('H').code) {
    return name_player(game, con, key_code);
  }
  if (key_code < 'A' || key_code > 'H') return con.beep();
  enter_bet(game, con, key_code - 64);
}

void run_craps(CrapsGame& game, Console& con) {
  start_up(game, con);
  for (;;) betting_wait(game, con);
}

}  // namespace felt::craps
