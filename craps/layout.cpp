// The whole craps screen, drawn once at start-up: the felt with its frame and bet labels, the
// proposition panel, the dice and the notices of the restored game, then the player lines.
// Afterwards only the roll, the betting wait and the bet entry rewrite their own fields.
#include <string>

#include "console/text_codes.h"
#include "craps/craps.h"

namespace felt::craps {
namespace {

// Single-byte line-drawing characters of code page 437. Each is a char, so it must be joined to a
// std::string; two of them added directly would sum as integers.
constexpr char kUpperLeft = '\xDA';
constexpr char kUpperRight = '\xBF';
constexpr char kLowerLeft = '\xC0';
constexpr char kLowerRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kLeftTee = '\xC3';
constexpr char kRightTee = '\xB4';
constexpr std::uint8_t kDiamond = 4;

// n must not be negative, since the cast would turn it into a huge length.
std::string run(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// Uses whatever colours were set last, and a later write carries on right after the text.
void text_at(Console& con, int row, int column, std::string_view text) {
  con.move_cursor(row, column);
  con.write_text(text);
}

// Two boxes share column 60: the felt is 1 + 58 + 1 columns wide, and the panel adds 18 inner
// columns (61 to 78) and a border at 79. No colour is set here, so the caller's applies.
void draw_frame(Console& con) {
  const std::string felt_line = run(58, kHorizontal);
  const std::string panel_line = run(18, kHorizontal);
  const std::string felt = run(58, ' ');
  const std::string panel = run(18, ' ');
  text_at(con, 1, 1, kUpperLeft + felt_line + kUpperRight);
  // These rows stop at column 60, leaving the area to the right for the dice and notices.
  for (int row = 2; row <= 5; ++row) text_at(con, row, 1, kVertical + felt + kVertical);
  text_at(con, 6, 1, kVertical + felt + kLeftTee + panel_line + kUpperRight);
  for (int row = 7; row <= 13; ++row)
    text_at(con, row, 1, kVertical + felt + kVertical + panel + kVertical);
  // The felt closes here while the panel runs on to row 16, so its bottom line ends in a tee.
  text_at(con, 14, 1, kLowerLeft + felt_line + kRightTee + panel + kVertical);
  text_at(con, 15, 60, kVertical + panel + kVertical);
  text_at(con, 16, 60, kLowerLeft + panel_line + kLowerRight);
}

void draw_come_rows(Console& con) {
  con.set_colors(color::kBlack, color::kWhite);
  text_at(con, 2, 2, "   C O M E   ");
  text_at(con, 4, 2, " Don't  Come ");
  struct Box { int column; Int16 number; };
  static constexpr Box kBoxes[] = {{19, 4}, {26, 5}, {33, 6}, {40, 8}, {47, 9}, {54, 10}};
  // Both rows use the same columns, so each number's come and don't come boxes line up.
  for (int row : {2, 4}) {
    for (const Box& box : kBoxes) {
      con.move_cursor(row, box.column);
      con.write_text(" ");
      con.write_formatted("##", box.number);
      con.write_text(" ");
    }
  }
}

void draw_field(Console& con) {
  con.set_colors(color::kGreen, color::kBlack);
  text_at(con, 6, 2, "2 Pays Double");
  text_at(con, 6, 44, "12 Pays Triple");
  text_at(con, 8, 23, "F  I  E  L  D");
  con.move_cursor(7, 7);
  con.write_char(kDiamond);
  con.write_text(" ");
  for (Int16 n : {2, 3, 4, 9, 10, 11, 12}) {
    con.write_number(n);
    con.write_text(" ");
    con.write_char(kDiamond);
    con.write_text(" ");
  }
}

void draw_centre_and_line_bets(Console& con) {
  con.set_colors(color::kBlack, color::kWhite);
  text_at(con, 10, 2, " BIG 6 ");
  text_at(con, 10, 13, "    Don't Pass Bar    ");
  text_at(con, 10, 39, " Any Seven 5 for 1 ");
  text_at(con, 12, 2, " BIG 8 ");
  text_at(con, 12, 13, "  P A S S    L I N E  ");
  text_at(con, 12, 39, " Any Craps 8 for 1 ");
}

void draw_propositions(Console& con) {
  con.set_colors(color::kBlack, color::kWhite);
  text_at(con, 10, 61, " 4    8 for 1  10 ");
  text_at(con, 12, 61, " 6   10 for 1   8 ");
  text_at(con, 14, 61, " 2   30 for 1  12 ");
  text_at(con, 7, 61, " 3   15 for 1  11 ");
  // Green blanks cut each white strip into its two numbers and the odds between them.
  con.set_colors(color::kGreen, color::kBlack);
  // Each strip fills columns 61 to 78 and has spaces at 64 and 75, so no digit is lost.
  for (int row = 7; row <= 14; ++row) {
    text_at(con, row, 64, " ");
    text_at(con, row, 75, " ");
  }
  // Must follow the loop: the text covers columns 63 to 76, and the blanks would erase its letters
  // at 64 and 75.
  text_at(con, 9, 63, "HARD-WAY  BETS");
}

void draw_dice(const CrapsGame& game, Console& con) {
  // Before the first roll ever the table shows a 3 and a 4.
  const bool rolled = game.dice_total > 1;
  draw_die(con, 1, rolled ? game.die1 : 3);
  draw_die(con, 2, rolled ? game.die2 : 4);
}

// Rebuilds the notices from the stored point and last total alone. With no point, a total such as
// 6 leaves row 5 empty.
void draw_notices(const CrapsGame& game, Console& con) {
  con.set_colors(color::kGreen, color::kBlack);
  if (game.point > 0) {
    text_at(con, 1, 62, "YOUR POINT IS ");
    con.write_formatted("###", game.point);
    // With point 6 and last total 8 the shooter rolls again; if the total is also 6, the notice is
    // left out.
    if (game.point != game.dice_total) text_at(con, 5, 62, "   ROLL  AGAIN   ");
  }
  if (game.dice_total > 1) {
    con.move_cursor(3, 69);
    con.write_formatted("##", game.dice_total);
    if (game.dice_total > 9) con.write_char(kDiamond);
  }
  if (game.dice_total == 7) text_at(con, 5, 61, "     NEW  GAME    ");
  if (game.point == 0 && game.dice_total == 11) text_at(con, 5, 64, "COME OUT ROLL ");
  if (game.point == 0 && (game.dice_total < 4 || game.dice_total == 12))
    text_at(con, 5, 64, "  C R A P S  ");
}

}  // namespace

void draw_table(const CrapsGame& game, Console& con) {
  con.clear_screen();
  con.set_colors(color::kBrightWhite, color::kBlack);
  // The frame comes first because its rows are padded with blanks that would wipe out labels drawn
  // earlier.
  draw_frame(con);
  draw_come_rows(con);
  draw_field(con);
  draw_centre_and_line_bets(con);
  draw_propositions(con);
  draw_dice(game, con);
  draw_notices(game, con);
  show_player_lines(game, con);
}

}  // namespace felt::craps
