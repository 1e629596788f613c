// A player's bet entry: the lock test, the amount (at most three digits), then the marker that
// the player steers under the layout to the spot of his choice. It writes on the player's own
// line and on the prompt rows; the full player lines are redrawn by others after the roll.
//
// Beyond the literal steps, so that every seat stays usable and no field outlives its bet:
//  - placing a bet clears the fields that belong to the other kinds of bet (an amount of 0 places
//    no bet and so clears them all), and the lock test only counts a come or hardway field while
//    the stake lies on such a spot;
//  - Esc, at any stage, leaves the bet as it was: an amount accepted (or zeroed by a refusal)
//    during this entry is put back.
#include <string>

#include "console/number_format.h"
#include "craps/craps.h"
#include "craps/tables.h"

namespace felt::craps {
namespace {

constexpr int kMaxAmount = 500;        // the house limit on box spots, and the field's ceiling
constexpr Single kSmallLimit = 50;     // every spot but the box spots
constexpr char kCursorLeft = 29;
constexpr std::uint8_t kDownArrow = 25;

bool is_come_spot(int spot) { return spot == 1 || spot == 8; }
bool is_line_spot(int spot) { return spot == 17 || spot == 20; }

struct Entry {
  CrapsGame& game;
  Console& con;
  int p;
  PlayerRecord& r;
  int row;
  std::string letter;
  int marker_spot = 15;
  Single amount_before = 0;  // put back by Esc
};

void write_at(Console& con, int row, int column, std::string_view text) {
  con.move_cursor(row, column);
  con.write_text(text);
}

void draw_marker(Entry& e, std::string_view glyph) {
  e.con.move_cursor(spot_row[e.marker_spot],
                    static_cast<int>(spot_column[e.marker_spot] + 0.5f));
  e.con.write_text(glyph);
}

bool locked(const Entry& e) {
  const PlayerRecord& r = e.r;
  const int spot = e.marker_spot;
  const int code = static_cast<int>(r.bet_code);
  if (r.placed_since_roll == 0 && r.hardway_flag != 0 && is_hardway_spot(code)) return true;
  if (e.game.point > 0 && is_line_spot(spot)) return true;
  if (r.come_roll > 0 && r.placed_since_roll == 0 && is_come_spot(code)) return true;
  if (e.game.point == 0 && is_come_spot(spot)) return true;
  return false;
}

void closing_steps(Entry& e) {
  Console& con = e.con;
  con.set_colors(15, 0);
  con.move_cursor(e.row, 30);
  con.write_text("Bet $");
  con.write_formatted("###", e.r.bet_amount);
  write_at(con, e.row, 8, e.letter);
  draw_marker(e, " ");
}

enum class AmountResult { accepted, escaped, cancelled };

// Three digits at most: a fourth is shown, erased and ends the entry. More than 500 is refused
// with a fresh field.
AmountResult amount_entry(Entry& e) {
  Console& con = e.con;
  con.set_colors(30, 0);
  write_at(con, e.row, 8, e.letter);
  con.set_colors(15, 0);
  con.move_cursor(16, 1);
  con.write_spaces(59);
  con.set_colors(30, 0);
  con.move_cursor(16, 37);
  con.write_char(kDownArrow);
  write_at(con, 15, 14, "Terminate entry with <Return> key");
  write_at(con, e.row, 8, e.letter);
  for (;;) {
    std::string entry_text;
    con.move_cursor(e.row, 35);
    con.write_text(std::string("___") + std::string(3, kCursorLeft));
    con.set_colors(15, 0);
    flush_keyboard(con);
    bool accept = false;
    while (!accept) {
      const std::string key = con.wait_key();
      const unsigned char c = static_cast<unsigned char>(key[0]);
      if (c == 13) {
        accept = true;
      } else if (c == 27) {
        return AmountResult::escaped;
      } else if (key == function_key[9]) {
        return AmountResult::cancelled;
      } else if (c < '0' || c > '9') {
        con.beep();
      } else {
        con.write_text(key.substr(0, 1));
        entry_text += key[0];
        if (entry_text.size() == 4) {
          con.write_text(std::string(1, kCursorLeft) + " ");
          entry_text.resize(3);
          accept = true;
        }
      }
    }
    e.r.bet_amount = text_to_single(entry_text);
    if (e.r.bet_amount > kMaxAmount) {
      con.beep();
      e.r.bet_amount = 0;
      continue;
    }
    con.move_cursor(e.row, 35);
    con.write_formatted("###", e.r.bet_amount);
    return AmountResult::accepted;
  }
}

// The key's movement request: 28 next spot, 29 previous, 1/8/17/20 that spot; `home`/`end` for
// those keys (the keypad's 7 and 1 count as them). 0 for a key that does nothing.
struct Move {
  int code = 0;
  bool home = false;
  bool end = false;
};

Move decode_move(const std::string& key) {
  if (key == function_key[6]) return {17};
  if (key == function_key[5]) return {20};
  if (key == function_key[3]) return {1};
  if (key == function_key[4]) return {8};
  if (key == key_left || key == key_up) return {29};
  if (key == key_right || key == key_down) return {28};
  if (key == key_end) return {0, false, true};
  if (key == key_home) return {0, true, false};
  const int c = static_cast<unsigned char>(key[0]);
  if (c < 28) return {};
  if (c == '4' || c == '8') return {29};
  if (c == '2' || c == '6') return {28};
  if (c == '7') return {1, true, false};
  if (c == '1') return {1, false, true};
  if (c > 29) return {};
  return {c};
}

int moved_spot(int spot, Move m) {
  if (m.end) {
    spot = 28;
    m.code = 28;
  } else if (m.home) {
    spot = 2;
    m.code = 29;
  }
  if (m.code == 28) return spot == 29 ? 1 : spot + 1;
  if (m.code == 29) return spot == 1 ? 29 : spot - 1;
  return m.code;
}

void illegal_bet(Entry& e) {
  e.con.set_colors(30, 0);
  write_at(e.con, 17, 61, "*ILLEGAL BET/RE-DO");
  e.con.beep();
  e.con.set_colors(2, 0);
}

void place(Entry& e) {
  store_bet(e.game, e.p, e.marker_spot);
  e.con.set_colors(15, 0);
  write_at(e.con, e.row, 10, label_table[static_cast<int>(e.r.bet_code)]);
}

// Returns once the bet is placed or the entry escaped (Esc); the caller runs the closing steps.
void marker_placement(Entry& e) {
  Console& con = e.con;
  for (;;) {
    con.move_cursor(16, 37);
    con.write_text(" ");
    con.move_cursor(20, 60);
    con.write_spaces(19);
    con.set_colors(2, 0);
    for (int k = 0; k < 5; ++k) write_at(con, 18 + k, 61, label_table[36 + k]);
    con.set_colors(12, 0);
    con.move_cursor(15, 1);
    con.write_char(201);
    con.write_text("Use cursor movement keys to place marker at the position");
    con.write_char(187);
    con.move_cursor(16, 1);
    con.write_char(200);
    con.write_char(205);
    con.write_text("directly below the bet of your choice / Press <RETURN>");
    con.write_char(205);
    con.write_char(188);
    con.set_colors(30, 0);
    con.play_tone(100, 1);
    draw_marker(e, marker);
    flush_keyboard(con);

    bool placing = false;
    while (!placing) {
      const std::string key = con.wait_key();
      if (key[0] == 13) {
        placing = true;
        continue;
      }
      con.move_cursor(17, 60);
      con.write_spaces(19);
      if (key[0] == 27) {
        e.r.bet_amount = e.amount_before;
        return;
      }
      const Move m = decode_move(key);
      if (m.code == 0 && !m.home && !m.end) continue;
      draw_marker(e, " ");
      e.marker_spot = moved_spot(e.marker_spot, m);
      draw_marker(e, marker);
    }

    const int spot = e.marker_spot;
    if ((is_come_spot(spot) || spot > kBoxSpots) && e.r.bet_amount > kSmallLimit) {
      con.set_colors(31, 0);
      write_at(con, 25, 3,
               "$ 5O.OO IS THE HOUSE LIMIT EXCEPT FOR BOX # OR PLACE BETS WHICH IS $ 5OO.OO");
      con.beep();
      con.play_tone(50, 40);
      con.busy_pause(15000, CounterKind::single);
      e.r.bet_amount = kSmallLimit;
    }
    if ((e.game.point == 0 && is_come_spot(spot)) || (e.game.point > 0 && is_line_spot(spot))) {
      illegal_bet(e);
      continue;
    }
    place(e);
    return;
  }
}

}  // namespace

// The bet now lies on `spot` with the stored amount: set the fields of its kind and clear those
// of the others, so that no field of an earlier bet outlives it.
void store_bet(CrapsGame& game, int player, int spot) {
  PlayerRecord& r = game.players[player];
  const bool bet = r.bet_amount != 0;
  r.come_roll = 0;
  r.come_point = 0;
  r.box_number = 0;
  r.hardway_flag = 0;
  if (bet && is_hardway_spot(spot)) {
    r.hardway_flag = -1;
    r.placed_since_roll = -1;
  }
  if (bet && is_come_spot(spot)) {
    r.come_roll = static_cast<Single>(game.shooter_rolls + 1);
    r.placed_since_roll = -1;
  } else if (bet && is_box_spot(spot)) {
    r.box_number = spot_box_value[spot];
    r.placed_since_roll = -1;
  }
  r.bet_code = bet ? static_cast<Single>(spot) : 0;
}

void bet_entry(CrapsGame& game, Console& con, int player) {
  Entry e{game, con, player, game.players[player], player + 16,
          std::string(1, static_cast<char>(64 + player))};
  con.move_cursor(25, 1);
  con.write_spaces(79);
  con.move_cursor(15, 1);
  con.write_spaces(59);
  con.set_colors(2, 0);
  write_at(con, 25, 4, "HOUSE LIMITS : $ 5OO.OO BOX NUMBER OR PLACE BETS / $ 5O.00 ALL OTHER BETS");
  write_at(con, 20, 60, std::string(" ") + std::string(label_table[31]));
  e.marker_spot = static_cast<int>(e.r.bet_code);
  con.play_tone(100, 1);
  write_at(con, 22, 60, std::string(" ") + std::string(label_table[33]));
  if (e.marker_spot < 1 || e.marker_spot > kSpots) e.marker_spot = 15;

  if (locked(e)) {
    con.set_colors(30, 0);
    write_at(con, 17, 62, "#" + e.letter + " BET LOCKED IN");
    con.beep();
    con.set_colors(2, 0);
    closing_steps(e);
    return;
  }

  e.amount_before = e.r.bet_amount;
  switch (amount_entry(e)) {
    case AmountResult::cancelled:
      cancel_player(game, con, player);
      return;
    case AmountResult::escaped:
      e.r.bet_amount = e.amount_before;
      break;
    case AmountResult::accepted:
      marker_placement(e);
      if (game.events) game.events->on_bet(game, player);
      break;
  }
  closing_steps(e);
}

}  // namespace felt::craps
