// The betting wait's dispatch: which key starts which command, which keys only beep, what F9
// shows, and which typed-ahead keys are thrown away.
#include <gtest/gtest.h>

#include <cmath>

#include "craps/craps.h"
#include "craps_fixture.h"

namespace felt::craps::test {
namespace {

using BettingWait = CrapsTable;

// Rounds each recorded frequency to the nearest whole hertz before comparing, so asking for 800
// counts a tone of 799.5 as well as one of 800.4.
int count_tones(const HeadlessBackend& b, int hertz) {
  int n = 0;
  for (const RecordedTone& t : b.tones()) n += std::lround(t.hertz) == hertz;
  return n;
}

TEST_F(BettingWait, UnknownKeysBeepAndChangeNothing) {
  struct Case { const char* name; KeyEvent key; };
  const Case cases[] = {
      {"letter past H", key::ch('I')},
      {"lower-case past h", key::ch('z')},
      {"at sign, just below A", key::ch('@')},
      {"digit", key::ch('1')},
      {"Return", key::kReturn},
      {"Esc", key::kEsc},
      {"Tab", key::kTab},
      {"Ctrl+I", key::ctrl('i')},
      {"cursor up", key::kUp},
      {"Home", key::kHome},
      {"F2", key::f(2)},
      {"F5", key::f(5)},
      {"F8", key::f(8)},
      {"code 127", key::ch('\x7f')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh backend, console and game per case keep the tone count and the screen of one key
    // from leaking into the next.
    HeadlessBackend b;
    Console k{b, Pacing{0}};
    CrapsGame g;
    // The old message fills columns 62 to 74 of row 17. Without it the blank check below would
    // pass on a row that had never been written.
    k.move_cursor(17, 62);
    k.write_text("BET LOCKED IN");
    b.script(c.key);
    // The script holds a single key, so a second key request inside the wait would throw
    // ScriptEnded and fail the test.
    betting_wait(g, k);
    EXPECT_EQ(count_tones(b, 800), 1) << "one beep";
    EXPECT_EQ(g.rolls_today, 0);
    // substr counts from 0, so offset 59 with length 19 is screen columns 60 to 78.
    EXPECT_EQ(k.screen().row_text(17).substr(59, 19), std::string(19, ' ')) << "message cleared";
    for (int r = 18; r <= 23; ++r)
      EXPECT_EQ(k.screen().row_text(r).substr(59, 19), std::string(19, ' ')) << "help row " << r;
  }
}

TEST_F(BettingWait, DrawsPromptsWithTheNextGameNumber) {
  game.rolls_today = 41;
  game.shooter_rolls = 12;
  game.shooter_passes = 3;
  // With no key scripted the wait throws at its key request, which leaves the prompts on the
  // screen. An answered wait would already have cleared the help column.
  run_until_wait([&] { betting_wait(game, con); });
  // The number shown is rolls_today + 1, here 41 + 1 = 42. The shooter's counters below are shown
  // as they stand, right-aligned in two columns, so 3 appears as " 3".
  EXPECT_EQ(cols(25, 62, 75), "GAME # 42 Next");
  EXPECT_EQ(cols(15, 66, 67), "12");
  EXPECT_EQ(cols(15, 72, 73), " 3");
  EXPECT_EQ(cols(15, 20, 39), " Place ALL bets now ");
  EXPECT_EQ(attr(15, 20), 0x70);
  EXPECT_EQ(cols(18, 60, 80), " <F1>  House P/L     ");
  EXPECT_EQ(cols(23, 60, 80), "  *to name player    ");
  EXPECT_EQ(attr(25, 14), 0xA0) << "blinking black on green";
  EXPECT_EQ(count_tones(backend, 100), 1);
}

TEST_F(BettingWait, F9ShowsPressLetterAndTouchesNoPlayer) {
  // The record starts with bank, stake and spot: a bank of 5 and 10 on the field. The two amounts
  // differ, so a mix-up or a charge would show.
  game.players[1] = {5, 10, Spot::field, 0, 0, 0, 0};
  backend.script(key::f(9));
  betting_wait(game, con);
  EXPECT_EQ(cols(19, 64, 77), "PRESS LETTER  ");
  EXPECT_EQ(attr(19, 64), 0x0F);
  EXPECT_EQ(count_tones(backend, 800), 0);
  EXPECT_EQ(game.players[1].bet_amount, 10);
  EXPECT_EQ(game.players[1].bank, 5);
}

TEST_F(BettingWait, SpaceRollsTheDice) {
  // This seed's first roll is 3 + 2, hence the total of 5 below. A random value drawn by the wait
  // before the roll would shift the sequence and change the dice.
  con.seed_random(5634);
  backend.script(key::kSpace);
  betting_wait(game, con);
  EXPECT_EQ(game.rolls_today, 1);
  EXPECT_EQ(game.dice_total, 5);
}

TEST_F(BettingWait, LettersInEitherCaseOpenThatPlayersBetEntry) {
  struct Case { char key; int player; };
  const Case cases[] = {{'A', 1}, {'a', 1}, {'c', 3}, {'H', 8}, {'h', 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    HeadlessBackend b;
    Console k{b, Pacing{0}};
    CrapsGame g;
    b.script(key::ch(c.key));
    // The bet entry asks for a further key that the script lacks, so the exception is the expected
    // way out and freezes the entry's first screen.
    try {
      betting_wait(g, k);
    } catch (const ScriptEnded&) {
    }
    // The amount entry makes the player's letter blink in yellow.
    const Cell letter = k.screen().cell(16 + c.player, 8);
    // Player p sits on row 16 + p and has the letter with code 64 + p: 'c' gives player 3, row 19,
    // code 67, which is 'C'.
    EXPECT_EQ(letter.code, 64 + c.player);
    // 0x8E is the blink bit 0x80 plus colour 14, yellow, on black.
    EXPECT_EQ(letter.attr, 0x8E);
  }
}

// Control codes number the players directly: Ctrl+A is 1, Ctrl+E is 5, and Backspace shares code 8
// with Ctrl+H.
TEST_F(BettingWait, CtrlLettersAndBackspaceNameAPlayer) {
  struct Case { const char* name; KeyEvent key; char letter; };
  const Case cases[] = {
      {"Ctrl+A", key::ctrl('a'), 'A'},
      {"Ctrl+E", key::ctrl('e'), 'E'},
      {"Backspace is Ctrl+H", key::kBackspace, 'H'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend b;
    Console k{b, Pacing{0}};
    CrapsGame g;
    b.script(c.key);
    try {
      betting_wait(g, k);
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(k.screen().row_text(16).substr(18, 23), std::string("Enter NAME for player ") + c.letter);
  }
}

TEST_F(BettingWait, KeysTypedAheadAreThrownAwayUpToThirty) {
  // 30 typed-ahead keys vanish before the wait; the 31st is read there.
  for (int i = 0; i < 30; ++i) backend.type_ahead(key::kSpace);
  // F9 is scripted rather than typed ahead, so it arrives only once the wait asks for a key and
  // the discard cannot take it.
  backend.script(key::f(9));
  betting_wait(game, con);
  EXPECT_EQ(game.rolls_today, 0) << "no roll from a typed-ahead space";
  EXPECT_EQ(cols(19, 64, 77), "PRESS LETTER  ");

  // An unknown letter makes each key that gets through audible. Nothing is scripted this time, so
  // discarding all 31 would end in ScriptEnded instead of one beep.
  for (int i = 0; i < 31; ++i) backend.type_ahead(key::ch('x'));
  betting_wait(game, con);
  EXPECT_EQ(count_tones(backend, 800), 1) << "the 31st key reached the wait";
  EXPECT_EQ(backend.keys_left(), 0u);
}

// Shift+Tab is tested before the message line is cleared, F10 after it but before the help
// column is.
TEST_F(BettingWait, EndKeysSeeTheScreenAtTheirPlaceInTheOrder) {
  con.move_cursor(17, 62);
  con.write_text("BET LOCKED IN");
  backend.script(key::kShiftTab);
  // Shift+Tab leaves by starting a program, which the headless console reports as an exception, so
  // betting_wait does not return here.
  EXPECT_THROW(betting_wait(game, con), ProgramStarted);
  EXPECT_EQ(cols(17, 62, 74), "BET LOCKED IN");

  HeadlessBackend b;
  Console k{b, Pacing{0}};
  CrapsGame g;
  k.move_cursor(17, 62);
  k.write_text("BET LOCKED IN");
  // F10 opens the end-of-game question and Esc declines it, so the wait returns normally and the
  // screen can be inspected.
  b.script({key::f(10), key::kEsc});
  betting_wait(g, k);
  EXPECT_EQ(k.screen().row_text(17).substr(59, 19), std::string(19, ' '));
  // The help text is still there because F10 is handled before the help column is cleared; an
  // unknown key would have blanked this row.
  EXPECT_EQ(k.screen().row_text(18).substr(59, 21), " <F1>  House P/L     ");
}

}  // namespace
}  // namespace felt::craps::test
