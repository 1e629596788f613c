// Naming and cancelling a seat, by scripted keys on the headless console.
#include <gtest/gtest.h>

#include "tests/craps/bets_fixture.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps::test {
namespace {

constexpr std::uint8_t kMagenta = 0x0D;          // colours 13, 0
// The high bit 0x80 blinks, 0x20 is background 2 and the low digit 0 is black, which together make
// 0xA0.
constexpr std::uint8_t kBlinkBlackOnGreen = 0xA0;  // colours 16, 2

class Roster : public CrapsTable {
 protected:
  // Script the keys before calling this, ending with one that closes the entry, because the call
  // runs name_player through to its return.
  void name(int player) { run_to_end([&] { name_player(game, con, player); }); }
  // Counts tones that round to 800 hertz, so 799.6 counts and 801 does not. The count covers the
  // console's whole tone log, so a test that runs several entries has to compare it before and
  // after each one.
  int beeps() {
    int n = 0;
    for (const RecordedTone& t : backend.tones()) n += static_cast<int>(t.hertz + 0.5) == 800;
    return n;
  }
};

TEST_F(Roster, NamePromptAndField) {
  // With no keys scripted, the entry halts at its first key wait and the untouched prompt can be
  // read. Player p's line is row 16 + p, so player 3 is on row 19.
  run_until_wait([&] { name_player(game, con, 3); });
  EXPECT_EQ(cols(16, 19, 41), "Enter NAME for player C");
  EXPECT_EQ(cols(15, 16, 44), "Terminate entry with <Return>");
  EXPECT_EQ(attr(15, 16), 0x02);
  EXPECT_EQ(cols(19, 1, 8), "______ C");
  EXPECT_EQ(attr(19, 1), kMagenta);
  EXPECT_EQ(attr(19, 8), kBlinkBlackOnGreen);
  EXPECT_EQ(screen().cursor_row(), 19);
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(cols(25, 1, 79), std::string(79, ' '));
}

TEST_F(Roster, NameKeys) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
    std::string name;
    int beeps;
  };
  auto text = [](std::string_view s) {
    std::vector<KeyEvent> keys;
    for (char c : s) keys.push_back(key::ch(c));
    return keys;
  };
  auto with = [](std::vector<KeyEvent> keys, std::initializer_list<KeyEvent> more) {
    keys.insert(keys.end(), more);
    return keys;
  };
  // Return on an empty entry beeps once and gives the default name, while Esc puts the old one
  // back. In "a1 b" plus F1, the digit, the blank and F1 each beep and leave "ab". The last case
  // types six signs, so character 127 is the seventh: it is accepted without a beep, ends the
  // entry and is not stored.
  const Case cases[] = {
      {"short name padded", with(text("Bob"), {key::kReturn}), "Bob   ", 0},
      {"seventh letter ends the entry", text("Abcdefg"), "Abcdef", 0},
      {"nothing typed", {key::kReturn}, "Player", 1},
      {"Esc keeps the old name", with(text("Zz"), {key::kEsc}), "Old   ", 0},
      {"Backspace with nothing typed", with({key::kBackspace}, {key::ch('x'), key::kReturn}),
       "x     ", 0},
      {"Backspace after two letters", with(text("ab"), {key::kBackspace, key::ch('c'),
                                                        key::kReturn}),
       "ac    ", 0},
      {"digits, blanks and F1 beep", with(text("a1 b"), {key::f(1), key::kReturn}), "ab    ", 3},
      {"lower case and the signs 91-96, 123-127",
       with(text("x[_`{~"), {key::ch('\x7f')}), "x[_`{~", 0},
  };
  for (const Case& c : cases) {
    // Each case starts from the same old name; otherwise the Esc case would see whatever the case
    // before it left.
    game.player_name[5] = "Old   ";
    con.clear_screen();
    const int before = beeps();
    for (const KeyEvent k : c.keys) backend.script(k);
    name(5);
    EXPECT_EQ(game.player_name[5], c.name) << c.what;
    EXPECT_EQ(cols(21, 1, 6), c.name) << c.what;
    EXPECT_EQ(attr(21, 1), kMagenta) << c.what;
    EXPECT_EQ(cols(21, 8, 8), "E") << c.what;
    EXPECT_EQ(beeps() - before, c.beeps) << c.what;
  }
}

TEST_F(Roster, SeventhLetterIsErasedOnScreen) {
  backend.script_text("Abcdefg");
  name(1);
  // The seventh letter would land in column 7, the gap before the seat letter, so that column must
  // be blank again.
  EXPECT_EQ(cols(17, 1, 8), "Abcdef A");
}

TEST_F(Roster, NamingChangesNothingElse) {
  put_bet(game, 2, Spot::place6, 30);
  game.players[2].bank = 12.5f;
  // This is a copy, not a reference, so it still holds the old values after the naming.
  const PlayerRecord before = game.players[2];
  backend.script_text("Kim\r");
  name(2);
  EXPECT_EQ(game.players[2].bank, before.bank);
  EXPECT_EQ(game.players[2].bet_code, before.bet_code);
  EXPECT_EQ(game.players[2].bet_amount, before.bet_amount);
  EXPECT_EQ(game.players[2].box_number, before.box_number);
}

TEST_F(Roster, CancelFreesTheSeatWithoutSettlement) {
  game.point = 6;
  put_bet(game, 4, Spot::come, 20);  // a come bet that has travelled: locked
  // These fields are set by hand to stand for a come bet that has rolled its point, without
  // playing a roll that would move other state.
  game.players[4].placed_since_roll = false;
  game.players[4].come_point = 5;
  game.players[4].bank = -40;
  game.player_name[4] = "Dee   ";
  // With a stake of 20 and a bank of -40, any settlement on cancelling would show up in these two
  // totals.
  const Double profit = game.house_profit_to_date;
  const Double total = game.total_bet_to_date;
  run_to_end([&] { cancel_player(game, con, 4); });
  const PlayerRecord& r = game.players[4];
  EXPECT_EQ(game.player_name[4], "Player");
  EXPECT_EQ(r.bank, 0);
  EXPECT_EQ(r.bet_amount, 0);
  EXPECT_EQ(r.bet_code, Spot::none);
  EXPECT_FALSE(r.placed_since_roll);
  EXPECT_EQ(r.box_number, 0);
  EXPECT_EQ(r.come_roll, 0);
  EXPECT_EQ(r.come_point, 0);
  EXPECT_FALSE(r.hardway_flag);
  EXPECT_EQ(game.house_profit_to_date, profit);
  EXPECT_EQ(game.total_bet_to_date, total);
  EXPECT_EQ(cols(20, 1, 8), "Player D") << "the player lines are redrawn";

  // The next press of the letter opens a normal amount entry.
  run_until_wait([&] { enter_bet(game, con, 4); });
  EXPECT_EQ(cols(17, 62, 77), std::string(16, ' '));
  // Columns 35 to 37 are where a player line shows the stake, so underscores there mean the amount
  // field is open.
  EXPECT_EQ(cols(20, 35, 37), "___");
}

}  // namespace
}  // namespace felt::craps::test
