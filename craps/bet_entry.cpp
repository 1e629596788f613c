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
#include "console/text_codes.h"
#include "craps/craps.h"
#include "craps/tables.h"

namespace felt::craps {
namespace {

constexpr int kMaxAmount = 500;        // the house limit on box spots, and the field's ceiling
constexpr std::uint8_t kDownArrow = 25;

struct Entry {
  CrapsGame& game;
  Console& con;
  int p;
  PlayerRecord& r;
  int row;
  std::string letter;
  Spot marker_spot = Spot::field;
  Single amount_before = 0;  // put back by Esc
};

void write_at(Console& con, int row, int column, std::string_view text) {
  con.move_cursor(row, column);
  con.write_text(text);
}

void draw_marker(Entry& e, std::string_view glyph) {
  const int spot = number(e.marker_spot);
  e.con.move_cursor(spot_row[spot], static_cast<int>(spot_column[spot] + 0.5f));
  e.con.write_text(glyph);
}

// The marker is where it is: the hidden cursor waits on it, and the listeners hear of it.
void report_marker(Entry& e) {
  const int spot = number(e.marker_spot);
  e.con.park_cursor(spot_row[spot], static_cast<int>(spot_column[spot] + 0.5f));
  if (e.game.events) e.game.events->on_marker(e.game, e.p, e.marker_spot);
}

void report_refusal(Entry& e, Refusal why) {
  if (e.game.events) e.game.events->on_refused(e.game, e.p, why);
}

bool locked(const Entry& e) {
  const PlayerRecord& r = e.r;
  const Spot spot = e.marker_spot;
  const Spot code = r.bet_code;
  if (!r.placed_since_roll && r.hardway_flag && is_hardway_spot(code)) return true;
  if (e.game.point > 0 && is_line_spot(spot)) return true;
  if (r.come_roll > kNoComeRoll && !r.placed_since_roll && is_come_spot(code)) return true;
  if (e.game.point == 0 && is_come_spot(spot)) return true;
  return false;
}

void closing_steps(Entry& e) {
  Console& con = e.con;
  con.set_colors(color::kBrightWhite, color::kBlack);
  con.move_cursor(e.row, 30);
  con.write_text("Bet $");
  con.write_formatted("###", e.r.bet_amount);
  write_at(con, e.row, 8, e.letter);
  draw_marker(e, " ");
  con.park_cursor(0, 0);
}

enum class AmountResult { accepted, escaped, cancelled };

// Three digits at most: a fourth is shown, erased and ends the entry. More than 500 is refused
// with a fresh field.
AmountResult amount_entry(Entry& e) {
  Console& con = e.con;
  con.set_colors(color::blinking(color::kYellow), color::kBlack);
  write_at(con, e.row, 8, e.letter);
  con.set_colors(color::kBrightWhite, color::kBlack);
  con.move_cursor(16, 1);
  con.write_spaces(59);
  con.set_colors(color::blinking(color::kYellow), color::kBlack);
  con.move_cursor(16, 37);
  con.write_char(kDownArrow);
  write_at(con, 15, 14, "Terminate entry with <Return> key");
  write_at(con, e.row, 8, e.letter);
  con.park_cursor(e.row, 35);  // the amount's field
  if (e.game.events) e.game.events->on_prompt(e.game, e.p, Prompt::amount);
  for (;;) {
    std::string entry_text;
    con.move_cursor(e.row, 35);
    con.write_text(std::string("___") + std::string(3, control::kCursorLeft));
    con.set_colors(color::kBrightWhite, color::kBlack);
    flush_keyboard(con);
    bool accept = false;
    while (!accept) {
      const std::string pressed = con.wait_key();
      const unsigned char c = static_cast<unsigned char>(pressed[0]);
      if (pressed == key::text(key::kReturn)) {
        accept = true;
      } else if (pressed == key::text(key::kEsc)) {
        return AmountResult::escaped;
      } else if (pressed == key::text(key::f(9))) {
        return AmountResult::cancelled;
      } else if (c < '0' || c > '9') {
        con.beep();
      } else {
        con.write_text(pressed.substr(0, 1));
        entry_text += pressed[0];
        if (entry_text.size() == 4) {
          con.write_text(std::string{control::kCursorLeft, ' '});
          entry_text.resize(3);
          accept = true;
        }
      }
    }
    e.r.bet_amount = text_to_single(entry_text);
    if (e.r.bet_amount > kMaxAmount) {
      con.beep();
      e.r.bet_amount = 0;
      report_refusal(e, Refusal::over_amount_limit);
      continue;
    }
    con.move_cursor(e.row, 35);
    con.write_formatted("###", e.r.bet_amount);
    return AmountResult::accepted;
  }
}

// What a key does to the marker: a step to the next or the previous spot, a jump to a spot, or
// nothing.
struct Move {
  enum class Kind { none, next, previous, jump };
  Kind kind = Kind::none;
  Spot to = Spot::none;  // for a jump
};

Move decode_move(const std::string& pressed) {
  using enum Move::Kind;
  if (pressed == key::text(key::f(6))) return {jump, Spot::dont_pass};
  if (pressed == key::text(key::f(5))) return {jump, Spot::pass_line};
  if (pressed == key::text(key::f(3))) return {jump, Spot::come};
  if (pressed == key::text(key::f(4))) return {jump, Spot::dont_come};
  if (pressed == key::text(key::kLeft) || pressed == key::text(key::kUp)) return {previous};
  if (pressed == key::text(key::kRight) || pressed == key::text(key::kDown)) return {next};
  // End and Home go to the last and the first spot.
  if (pressed == key::text(key::kEnd)) return {jump, Spot::box_cars};
  if (pressed == key::text(key::kHome)) return {jump, Spot::come};
  // The numeric keypad with Num Lock on, and the two control characters that move the cursor.
  switch (pressed[0]) {
    case '4': case '8': case control::kCursorLeft: return {previous};
    case '2': case '6': case control::kCursorRight: return {next};
    case '7': return {jump, Spot::come};      // Home
    case '1': return {jump, Spot::box_cars};  // End
    default: return {};
  }
}

Spot moved_spot(Spot spot, Move m) {
  switch (m.kind) {
    case Move::Kind::next: return next_spot(spot);
    case Move::Kind::previous: return previous_spot(spot);
    case Move::Kind::jump: return m.to;
    case Move::Kind::none: break;
  }
  return spot;
}

void illegal_bet(Entry& e) {
  e.con.set_colors(color::blinking(color::kYellow), color::kBlack);
  write_at(e.con, 17, 61, "*ILLEGAL BET/RE-DO");
  e.con.beep();
  e.con.set_colors(color::kGreen, color::kBlack);
  report_refusal(e, Refusal::illegal_bet);
}

void place(Entry& e) {
  store_bet(e.game, e.p, e.marker_spot);
  e.con.set_colors(color::kBrightWhite, color::kBlack);
  write_at(e.con, e.row, 10, label_table[static_cast<std::size_t>(number(e.r.bet_code))]);
}

// Returns once the bet is placed or the entry escaped (Esc); the caller runs the closing steps.
void marker_placement(Entry& e) {
  Console& con = e.con;
  for (;;) {
    con.move_cursor(16, 37);
    con.write_text(" ");
    con.move_cursor(20, 60);
    con.write_spaces(19);
    con.set_colors(color::kGreen, color::kBlack);
    for (int k = 0; k < 5; ++k) write_at(con, 18 + k, 61, label_table[36 + k]);
    con.set_colors(color::kLightRed, color::kBlack);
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
    con.set_colors(color::blinking(color::kYellow), color::kBlack);
    con.play_tone(100, 1);
    draw_marker(e, marker);
    if (e.game.events) e.game.events->on_prompt(e.game, e.p, Prompt::spot);
    report_marker(e);
    flush_keyboard(con);

    bool placing = false;
    while (!placing) {
      const std::string pressed = con.wait_key();
      if (pressed == key::text(key::kReturn)) {
        placing = true;
        continue;
      }
      con.move_cursor(17, 60);
      con.write_spaces(19);
      if (pressed == key::text(key::kEsc)) {
        e.r.bet_amount = e.amount_before;
        return;
      }
      const Move m = decode_move(pressed);
      if (m.kind == Move::Kind::none) continue;
      draw_marker(e, " ");
      e.marker_spot = moved_spot(e.marker_spot, m);
      draw_marker(e, marker);
      report_marker(e);
    }

    const Spot spot = e.marker_spot;
    const Single limit = static_cast<Single>(house_limit(spot));
    if (e.r.bet_amount > limit) {
      con.set_colors(color::blinking(color::kBrightWhite), color::kBlack);
      write_at(con, 25, 3,
               "$ 5O.OO IS THE HOUSE LIMIT EXCEPT FOR BOX # OR PLACE BETS WHICH IS $ 5OO.OO");
      con.beep();
      con.play_tone(50, 40);
      e.r.bet_amount = limit;
      report_refusal(e, Refusal::over_house_limit);  // said while the notice stands
      con.busy_pause(15000, CounterKind::single);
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
void store_bet(CrapsGame& game, int player, Spot spot) {
  PlayerRecord& r = game.players[player];
  const bool bet = r.bet_amount != 0;
  r.come_roll = kNoComeRoll;
  r.come_point = kNoRoll;
  r.box_number = kNoBox;
  r.hardway_flag = false;
  if (bet && is_hardway_spot(spot)) {
    r.hardway_flag = true;
    r.placed_since_roll = true;
  }
  if (bet && is_come_spot(spot)) {
    r.come_roll = game.shooter_rolls + 1;
    r.placed_since_roll = true;
  } else if (bet && is_box_spot(spot)) {
    r.box_number = spot_box_value[number(spot)];
    r.placed_since_roll = true;
  }
  r.bet_code = bet ? spot : Spot::none;
}

void enter_bet(CrapsGame& game, Console& con, int player) {
  Entry e{game, con, player, game.players[player], player + 16,
          std::string(1, static_cast<char>(64 + player))};
  con.move_cursor(25, 1);
  con.write_spaces(79);
  con.move_cursor(15, 1);
  con.write_spaces(59);
  con.set_colors(color::kGreen, color::kBlack);
  write_at(con, 25, 4, "HOUSE LIMITS : $ 5OO.OO BOX NUMBER OR PLACE BETS / $ 5O.00 ALL OTHER BETS");
  write_at(con, 20, 60, std::string(" ") + std::string(label_table[31]));
  // The marker starts on the bet's spot, or on the field.
  e.marker_spot = e.r.bet_code;
  con.play_tone(100, 1);
  write_at(con, 22, 60, std::string(" ") + std::string(label_table[33]));
  if (!is_spot(e.marker_spot)) e.marker_spot = Spot::field;

  if (locked(e)) {
    con.set_colors(color::blinking(color::kYellow), color::kBlack);
    write_at(con, 17, 62, "#" + e.letter + " BET LOCKED IN");
    con.beep();
    con.set_colors(color::kGreen, color::kBlack);
    report_refusal(e, Refusal::bet_locked);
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
