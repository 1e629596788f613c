// The 80-number board and one game on the screen: the table cleared for the new game, then the
// game played at once by play_draw, and its outcome shown: the game number, each drawn number
// with the ball, the hit flashes and their tones, the paid card lines. A game reads no key; keys
// typed meanwhile are dropped by the next flush.
#include "console/text_codes.h"
#include "keno/keno.h"

namespace felt::keno {

namespace {


void write_marked(Console& con, int n) {
  con.move_cursor(board_row(n), board_column(n));
  con.write_text("[" + number_label(n) + "]");
}

void write_divider(Console& con) {
  con.move_cursor(8, 6);
  con.write_text("\x11" + std::string(68, '\xc4') + "\x10");
}

// A drawn number caught by card c, its `hits`th: the count flashes, a sun blinks over the
// trailing blank.
void flash_hit(Console& con, int c, Int16 hits) {
  con.set_colors(color::blinking(color::kBrightWhite), color::kBlack);
  con.move_cursor(card_row(c), card_column(c) + 17);
  con.write_number(hits);
  con.set_colors(color::kBrightWhite, color::kBlack);
  con.busy_pause(100, CounterKind::single);
  con.play_tone(660, 0.5f);
  con.write_char(control::kCursorLeft);
  con.write_char(15);
  con.busy_pause(3000, CounterKind::integer);
  con.write_char(control::kCursorLeft);
  con.write_text(" ");
}

}  // namespace

void draw_board(const KenoGame&, Console& con) {
  con.set_colors(color::kBlack, color::kWhite);
  int counter = 0;
  for (int n = 1; n <= kNumbers; ++n) {
    con.move_cursor(board_row(n), board_column(n));
    con.write_text(" " + number_label(n) + " ");
    if (++counter == 4) {
      counter = 0;
      con.play_tone(220, 0.5f);
    }
    con.busy_pause(30, CounterKind::single);
  }
  con.set_colors(color::kBrightWhite, color::kBlack);
}

void draw_table(const KenoGame& game, Console& con) {
  draw_board(game, con);
  con.set_colors(color::kWhite, color::kBlack);
  write_divider(con);
  draw_cards(game, con);
}

void mark_last_draw(const KenoGame& game, Console& con) {
  if (game.last_draw[1] == 0) return;
  con.set_colors(color::kGreen, color::kBlack);
  for (int i = 1; i <= kDrawn; ++i) {
    con.play_tone(67, 0.5f);
    const int n = game.last_draw[i];
    // A file from elsewhere may hold anything here; only board numbers have a cell.
    if (n >= 1 && n <= kNumbers) write_marked(con, n);
  }
  con.set_colors(color::kBrightWhite, color::kBlack);
}

void play_game(KenoGame& game, Console& con) {
  con.set_colors(color::kGreen, color::kBlack);
  con.move_cursor(17, 21);
  con.write_text("Reset Score Board and Clear for NEW game");
  draw_table(game, con);

  clear_last_game(game);
  con.move_cursor(18, 1);
  con.write_spaces(79);
  draw_cards(game, con);
  con.set_colors(color::kBrightWhite, color::kBlack);
  write_divider(con);

  // Headings over the hit counts and under the spot counts of the three card columns.
  con.set_colors(color::kBlack, color::kWhite);
  con.move_cursor(19, 20);
  for (int col = 0; col < 3; ++col) {
    if (col > 0) con.write_spaces(21);
    con.write_text("\x19Hits");
  }
  con.move_cursor(25, 6);
  for (int col = 0; col < 3; ++col) {
    if (col > 0) con.write_spaces(15);
    con.write_text("# of Spots\x18");
  }
  con.set_colors(color::kBrightWhite, color::kBlack);

  const DrawOutcome draw = play_draw(game, draw_numbers(con.random()));
  if (game.events) game.events->on_draw(game, draw);
  con.move_cursor(17, 1);
  con.write_spaces(79);
  con.move_cursor(17, 35);
  con.write_text(" GAME # ");
  con.write_formatted("###", draw.games_to_date);
  con.write_text(" ");

  for (int i = 1; i <= kDrawn; ++i) {
    const int n = draw.numbers[static_cast<std::size_t>(i)];
    con.set_colors(color::blinking(color::kYellow), color::kBlack);
    con.move_cursor(board_row(n), board_column(n));
    con.write_text("  \x02  ");
    con.busy_pause(100, CounterKind::single);
    con.play_tone(110, 0.5f);

    for (int c = 1; c <= kCards; ++c) {
      const auto& hits_after = draw.cards[c].hits_after;
      for (int h = hits_after[i - 1] + 1; h <= hits_after[i]; ++h)
        flash_hit(con, c, static_cast<Int16>(h));
    }

    con.move_cursor(board_row(n), board_column(n));
    con.set_colors(color::kGreen, color::kBlack);
    con.write_text("[" + number_label(n) + "]");
    for (int k = 0; k < 4; ++k) con.write_char(control::kCursorLeft);
    con.write_char(16);
    con.busy_pause(30, CounterKind::single);
  }

  con.set_colors(color::kBrightWhite, color::kBlack);
  draw_cards(game, con);
}

}  // namespace felt::keno
