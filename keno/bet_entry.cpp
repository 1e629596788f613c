// A card letter at the betting wait: the recall screen and the bet field (enter_bet), then the
// spots (enter_spots). A bet and spots stand until changed; every game plays what a card holds.
#include "console/number_format.h"
#include "console/text_codes.h"
#include "keno/keno.h"

namespace felt::keno {

namespace {

// Esc and the space bar both close an entry.
bool is_leave_key(const std::string& pressed) {
  return pressed == key::text(key::kEsc) || pressed == key::text(key::kSpace);
}

bool is_digit_key(const std::string& pressed) {
  return pressed.size() == 1 && pressed[0] >= '0' && pressed[0] <= '9';
}

// A card letter in either case as the card number, 0 for anything else.
int card_of_key(const std::string& pressed) {
  if (pressed.size() != 1) return 0;
  const int code = static_cast<unsigned char>(pressed[0]);
  if (code >= 'A' && code <= 'O') return code - 'A' + 1;
  if (code >= 'a' && code <= 'o') return code - 'a' + 1;
  return 0;
}

bool in_last_draw(const KenoGame& game, int n) {
  for (int i = 1; i <= kDrawn; ++i) {
    if (game.last_draw[i] == n) return true;
  }
  return false;
}

// An input place: two underscores, the cursor back on the first.
void open_field(Console& con, int row, int column) {
  con.move_cursor(row, column);
  con.write_text("__");
  con.write_char(control::kCursorLeft);
  con.write_char(control::kCursorLeft);
}

// The third digit of a two-digit field is shown, then erased, and the first two are taken.
void drop_third_digit(Console& con, std::string& entry) {
  con.write_char(control::kCursorLeft);
  con.write_text(" ");
  entry.resize(2);
}

void leave_entry(const KenoGame& game, Console& con) {
  con.park_cursor(0, 0);
  draw_cards(game, con);
  draw_board(game, con);
  mark_last_draw(game, con);
  con.set_colors(color::kBrightWhite, color::kBlack);
}

// The recall screen of a card: last result, house limit, and the card's spots on the board.
void show_recall(const KenoGame& game, Console& con, int c) {
  const Card& card = game.cards[c];
  const std::string letter(1, card_letter(c));
  con.move_cursor(17, 1);
  con.write_text(std::string(79, ' '));
  con.move_cursor(17, 1);
  con.write_spaces(27);
  con.write_text("Recall Card for player # " + letter);

  con.set_colors(color::kBlack, color::kWhite);
  con.move_cursor(25, 1);
  con.write_spaces(18);
  con.write_text("Player # " + letter + " WON \x10  ");
  con.write_formatted("$#####", card.last_win);
  con.write_text(" on the last game ");
  con.write_spaces(18);

  // The letters O in "$2O.OO" are as the table has always shown them.
  con.move_cursor(19, 1);
  con.write_text(std::string(15, ' ') + "House LIMIT $2O.OO / Press <F-9> to CANCEL player" +
                 std::string(15, ' '));

  con.set_colors(color::kGreen, color::kBlack);
  con.move_cursor(18, 1);
  con.write_spaces(14);
  con.write_text("You may jump to another Card by pressing card letter");

  draw_board(game, con);

  if (card.spot_count != 0) {
    con.set_colors(color::kGreen, color::kBlack);
    for (int j = 1; j <= kSlots; ++j) {
      con.play_tone(167, 0.5f);
      const int s = card.spots[j];
      if (s > 0 && s <= kNumbers) {
        con.move_cursor(board_row(s), board_column(s));
        // A spot caught in the last game blinks.
        con.set_colors(in_last_draw(game, s) ? color::blinking(color::kBrightWhite) : color::kGreen,
                       color::kBlack);
        con.write_text("[" + number_label(s) + "]");
        con.set_colors(color::kGreen, color::kBlack);
      }
    }
    con.set_colors(color::kBrightWhite, color::kBlack);
    con.move_cursor(17, 19);
    con.write_text("Enter $$ BET by Card # " + letter + " Then press <Return>");
  }
}

}  // namespace

void enter_bet(KenoGame& game, Console& con, int card) {
  int c = card;
  show_recall(game, con, c);
  for (;;) {  // the bet field, offered again after a refused amount
    Card& current = game.cards[c];
    con.set_colors(color::blinking(color::kBrightWhite), color::kBlack);
    std::string entry;
    open_field(con, card_row(c), card_column(c) + 9);
    con.park_cursor(card_row(c), card_column(c) + 9);
    if (game.events) game.events->on_prompt(game, c, Prompt::amount);
    flush_keyboard(con);
    con.play_tone(330, 0.5f);

    bool accepted = false;
    while (!accepted) {
      const std::string pressed = con.wait_key();
      if (pressed == key::text(key::f(9))) {
        con.park_cursor(0, 0);
        cancel_player(game, con, c);
        return;
      }
      if (pressed == key::text(key::kReturn)) {
        accepted = true;
      } else if (is_leave_key(pressed)) {
        leave_entry(game, con);
        return;
      } else if (const int other = card_of_key(pressed); other != 0) {
        draw_cards(game, con);
        c = other;
        show_recall(game, con, c);
        break;  // a fresh bet field for the other card
      } else if (is_digit_key(pressed)) {
        con.write_text(pressed);
        entry += pressed;
        if (entry.size() == 3) {
          drop_third_digit(con, entry);
          accepted = true;
        }
      }
      // Anything else is ignored without a sound.
    }
    if (!accepted) continue;

    current.bet_amount = text_to_integer(entry);
    if (current.bet_amount > kHouseLimit) {
      con.beep();
      current.bet_amount = 0;
      if (game.events) game.events->on_refused(game, c, Refusal::over_limit, 0);
      continue;
    }
    con.move_cursor(card_row(c), card_column(c) + 9);
    con.write_formatted("##", current.bet_amount);
    current.hits = 0;
    con.play_tone(330, 0.5f);
    enter_spots(game, con, c);
    if (game.events) game.events->on_bet(game, c);
    return;
  }
}

void enter_spots(KenoGame& game, Console& con, int c) {
  Card& card = game.cards[c];
  draw_board(game, con);
  con.set_colors(color::kGreen, color::kBlack);
  con.move_cursor(25, 2);
  con.write_text(std::string(16, '.') + "Press <Esc> key or <space bar>  when finished" +
                 std::string(16, '.'));

  const std::array<Int16, kSlots + 1> previous_spots = card.spots;
  con.move_cursor(17, 1);
  con.write_spaces(79);
  if (previous_spots[1] > 0) {
    con.move_cursor(17, 25);
    con.write_text("To keep same spots press <Esc>");
  }

  con.set_colors(color::kBrightWhite, color::kBlack);
  int spot_number = 0;
  con.move_cursor(18, 1);
  con.write_spaces(79);
  con.move_cursor(18, 31);
  con.write_text("ENTER SPOT NO.");

  std::array<bool, kNumbers + 1> spot_taken{};
  card.spots.fill(0);
  draw_board(game, con);
  con.play_tone(330, 0.5f);

  bool finished = false;
  for (int m = 1; m <= kSlots && !finished; ++m) {
    std::string entry;
    if (m == 2) {  // the hint to keep the old spots goes once the first spot is in
      con.move_cursor(17, 1);
      con.write_spaces(79);
    }
    ++spot_number;
    con.move_cursor(18, 48);
    con.write_formatted("##", static_cast<Int16>(spot_number));
    con.set_colors(color::blinking(color::kBrightWhite), color::kBlack);
    open_field(con, card_row(c), card_column(c) + 13);
    con.park_cursor(card_row(c), card_column(c) + 13);
    if (game.events) game.events->on_prompt(game, c, Prompt::spot);

    // No flush here: spot numbers typed ahead are used.
    bool check = false;
    while (!check && !finished) {
      const std::string pressed = con.wait_key();
      if (pressed == key::text(key::kReturn)) {
        check = true;
      } else if (is_leave_key(pressed)) {
        finished = true;
      } else if (is_digit_key(pressed)) {
        con.write_text(pressed);
        entry += pressed;
        if (entry.size() == 3) {
          drop_third_digit(con, entry);
          check = true;
        }
      }
    }

    if (check) {
      int n = text_to_integer(entry);
      if (n > kNumbers) n = 0;
      if (n == 0 || spot_taken[n]) {
        con.beep();
        if (game.events) {
          game.events->on_refused(game, c, n == 0 ? Refusal::not_a_spot : Refusal::spot_taken, n);
        }
        card.spots[m] = 0;
        --m;  // the same slot is asked again under the same ordinal
        --spot_number;
      } else {
        spot_taken[n] = true;
        con.move_cursor(board_row(n), board_column(n));
        con.set_colors(color::kGreen, color::kBlack);
        con.write_text("[" + number_label(n) + "]");
        con.set_colors(color::kBrightWhite, color::kBlack);
        card.spots[m] = static_cast<Int16>(n);
        card.spot_count = static_cast<Int16>(m);
        card.hits = 0;
        card.last_win = 0;
        if (game.events) game.events->on_spot(game, c, m);
      }
    }
    con.play_tone(330, 0.5f);
  }

  if (card.spots[1] == 0) {
    if (card.bet_amount > 0) card.spots = previous_spots;  // Esc at the first spot keeps them
    if (card.spots[1] == 0) {
      // No spots, neither typed nor kept. Nothing can ever pay such a card, so nothing is
      // staked on it either: every game would collect its bet for nothing. The count must say
      // so too, or a later bet would play a card that shows spots it does not hold.
      card.bet_amount = 0;
      card.spot_count = 0;
    }
  }
  leave_entry(game, con);
}

}  // namespace felt::keno
