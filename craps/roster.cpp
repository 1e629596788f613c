// The seats as a whole: naming a player (Ctrl+letter at the betting wait) and cancelling one
// (F9 in his amount entry), which frees the seat for someone else. Nothing else about a seat
// changes here; the player lines are someone else's to redraw.
#include <string>

#include "console/text_codes.h"
#include "craps/craps.h"

namespace felt::craps {
namespace {

constexpr std::size_t kNameLength = 6;
constexpr const char* kDefaultName = "Player";

}  // namespace

void name_player(CrapsGame& game, Console& con, int player) {
  const int row = player + 16;
  const std::string letter(1, static_cast<char>(64 + player));
  con.move_cursor(25, 1);
  con.write_spaces(79);
  con.move_cursor(15, 1);
  con.write_spaces(59);
  con.move_cursor(16, 1);
  con.write_spaces(59);
  con.set_colors(color::kBrightWhite, color::kBlack);
  con.move_cursor(16, 19);
  con.write_text("Enter NAME for player " + letter);
  con.set_colors(color::kGreen, color::kBlack);
  con.move_cursor(15, 16);
  con.write_text("Terminate entry with <Return>");
  con.set_colors(color::kLightMagenta, color::kBlack);
  con.move_cursor(row, 1);
  con.write_text("______ ");
  con.set_colors(color::blinking(color::kBlack), color::kGreen);
  con.write_text(letter);
  // Foreground only: the cursor-left characters leave the green background current.
  con.set_colors(color::kLightMagenta);
  con.write_text(std::string(8, control::kCursorLeft));

  int position = 1;  // one more than the characters typed
  con.set_colors(color::kLightMagenta, color::kBlack);
  flush_keyboard(con);
  std::string entry_text;
  bool store = false;
  for (;;) {
    const std::string pressed = con.wait_key();
    const int c = static_cast<unsigned char>(pressed[0]);
    if (pressed == key::text(key::kEsc)) break;
    if (pressed == key::text(key::kReturn)) {
      store = true;
      break;
    }
    if (pressed == key::text(key::kBackspace)) {
      if (--position < 1) {
        position = 1;
        continue;
      }
      entry_text.pop_back();
      con.write_text(std::string{control::kCursorLeft, ' ', control::kCursorLeft});
      continue;
    }
    if (c < 65 || c > 127) {
      con.beep();
      continue;
    }
    con.set_colors(color::kLightMagenta, color::kBlack);
    con.write_text(pressed.substr(0, 1));
    ++position;
    entry_text += pressed[0];
    if (entry_text.size() > kNameLength) {
      con.write_text(std::string{control::kCursorLeft, ' '});
      entry_text.resize(kNameLength);
      store = true;
      break;
    }
  }
  if (store) {
    std::string name = entry_text.substr(0, kNameLength);
    name.resize(kNameLength, ' ');
    game.player_name[player] = name;
    if (name[0] == ' ') {
      con.beep();
      game.player_name[player] = kDefaultName;
    }
    if (game.events) game.events->on_name(game, player);
  }
  con.move_cursor(row, 1);
  con.write_text(game.player_name[player]);
  con.move_cursor(row, 8);
  con.write_text(letter);
}

void cancel_player(CrapsGame& game, Console& con, int player) {
  if (game.events) game.events->on_cancel(game, player);
  clear_seat(game, player);
  show_player_lines(game, con);
}

void clear_seat(CrapsGame& game, int player) {
  game.player_name[player] = kDefaultName;
  // A bet in play, locked or not, goes without settlement: no money moves.
  game.players[player] = PlayerRecord{};
}

}  // namespace felt::craps
