// The 80-number board and one game: collect the bets, draw twenty different numbers with the ball,
// the hit flashes and their tones, then pay from the table. A game reads no key; keys typed
// meanwhile are dropped by the next flush.
#include "keno/keno.h"

namespace felt::keno {

namespace {

constexpr std::uint8_t kLeft = 29;  // moves the cursor one column left, writes nothing

void write_marked(Console& con, int n) {
  con.move_cursor(board_row(n), board_column(n));
  con.write_text("[" + number_label(n) + "]");
}

void write_divider(Console& con) {
  con.move_cursor(8, 6);
  con.write_text("\x11" + std::string(68, '\xc4') + "\x10");
}

// A drawn number caught by card c: its hit count flashes, a sun blinks over the trailing blank.
void flash_hit(KenoGame& game, Console& con, int c) {
  Card& card = game.cards[c];
  con.set_colors(31, 0);
  card.hits += 1;
  con.move_cursor(card_row(c), card_column(c) + 17);
  con.write_number(card.hits);
  con.set_colors(15, 0);
  con.busy_pause(100, CounterKind::single);
  con.play_tone(660, 0.5f);
  con.write_char(kLeft);
  con.write_char(15);
  con.busy_pause(3000, CounterKind::integer);
  con.write_char(kLeft);
  con.write_text(" ");
}

}  // namespace

void draw_board(KenoGame&, Console& con) {
  con.set_colors(0, 7);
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
  con.set_colors(15, 0);
}

void draw_table(KenoGame& game, Console& con) {
  draw_board(game, con);
  con.set_colors(7, 0);
  write_divider(con);
  draw_cards(game, con);
}

void mark_last_draw(KenoGame& game, Console& con) {
  if (game.last_draw[1] == 0) return;
  con.set_colors(2, 0);
  for (int i = 1; i <= kDrawn; ++i) {
    con.play_tone(67, 0.5f);
    const int n = game.last_draw[i];
    // A file from elsewhere may hold anything here; only board numbers have a cell.
    if (n >= 1 && n <= kNumbers) write_marked(con, n);
  }
  con.set_colors(15, 0);
}

int draw_number(Console& con) {
  // Single precision throughout, as the draw has always been computed: the same seed must give
  // the same numbers. The largest unit value, 1 - 2^-24, still gives 80.
  const Single unit = con.random_unit();
  const Single scaled = unit * 80.0f + 1.0f;
  return static_cast<int>(scaled);
}

void play_game(KenoGame& game, Console& con) {
  con.set_colors(2, 0);
  con.move_cursor(17, 21);
  con.write_text("Reset Score Board and Clear for NEW game");
  draw_table(game, con);

  game.drawn_flags.fill(0);
  con.move_cursor(18, 1);
  con.write_spaces(79);
  for (int c = 1; c <= kCards; ++c) {
    game.cards[c].hits = 0;
    game.cards[c].last_win = 0;
  }
  draw_cards(game, con);
  con.set_colors(15, 0);
  write_divider(con);

  // Headings over the hit counts and under the spot counts of the three card columns.
  con.set_colors(0, 7);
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
  con.set_colors(15, 0);

  collect_bets(game);
  con.move_cursor(17, 1);
  con.write_spaces(79);
  con.move_cursor(17, 35);
  con.write_text(" GAME # ");
  con.write_formatted("###", game.games_to_date);
  con.write_text(" ");

  for (int i = 1; i <= kDrawn; ++i) {
    int n = 0;
    do {
      n = draw_number(con);
    } while (game.drawn_flags[n] == -1);
    game.drawn_flags[n] = -1;

    con.set_colors(30, 0);
    con.move_cursor(board_row(n), board_column(n));
    con.write_text("  \x02  ");
    con.busy_pause(100, CounterKind::single);
    con.play_tone(110, 0.5f);
    game.last_draw[i] = static_cast<Int16>(n);

    // Every slot of every card is compared: a number on several cards scores for each.
    for (int c = 1; c <= kCards; ++c) {
      for (int s = 1; s <= game.cards[c].spot_count; ++s) {
        if (game.cards[c].spots[s] == n) flash_hit(game, con, c);
      }
    }

    con.move_cursor(board_row(n), board_column(n));
    con.set_colors(2, 0);
    con.write_text("[" + number_label(n) + "]");
    for (int k = 0; k < 4; ++k) con.write_char(kLeft);
    con.write_char(16);
    con.busy_pause(30, CounterKind::single);
  }

  con.set_colors(15, 0);
  pay_cards(game);
  draw_cards(game, con);
}

}  // namespace felt::keno
