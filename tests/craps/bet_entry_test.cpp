// Bet entry driven by scripted keys on the headless console: the lock, the amount field, the
// marker's moves, the house limit, illegal spots, the fields each spot sets, and the mended
// faults (fields of a moved bet, seats that could never be used again, Esc after a stored amount).
#include <gtest/gtest.h>

#include "tests/craps/bets_fixture.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps::test {
namespace {

// Tests queue key presses, run enter_bet for one seat and read back the player's record, the
// screen cells or the recorded tones. An entry goes through the lock test, then the amount field,
// then the marker placement; a digit is part of the amount in the field but a move in the
// placement, so the order of the scripted keys matters. Scripts that carry the entry to its finish
// go through enter, and those whose keys run out while it still wants one go through
// enter_until_wait. Game, console and tones are shared by the cases looped over in one test, so
// the loops reset what would leak from one case to the next. Seat p is shown on row 16 + p.
constexpr std::uint8_t kBlinkYellow = 0x8E;  // colours 30, 0
// The low four bits of an attribute hold the colour and the top bit makes it blink. A colour
// number of 16 or more asks for blinking: 30 is 16 + 14, giving 0x80 + 0x0E, and 31 is 16 + 15,
// giving 0x80 + 0x0F.
constexpr std::uint8_t kBrightWhite = 0x0F;  // colours 15, 0
constexpr std::uint8_t kBlinkWhite = 0x8F;   // colours 31, 0

class BetEntry : public CrapsTable {
 protected:
  void enter(int player) { run_to_end([&] { enter_bet(game, con, player); }); }
  void enter_until_wait(int player) { run_until_wait([&] { enter_bet(game, con, player); }); }
  // Counts over the whole test, not just the last entry. A recorded pitch is rounded to the
  // nearest whole hertz, so 99.6 counts as 100, while the argument is truncated and should be a
  // whole number.
  int tones_of(double hertz) {
    int n = 0;
    for (const RecordedTone& t : backend.tones())
      if (static_cast<int>(t.hertz + 0.5) == static_cast<int>(hertz)) ++n;
    return n;
  }
  // The spot whose marker cell holds the up arrow; 0 when none, -1 when more than one.
  int marker_spot() {
    int found = 0;
    for (int s = 1; s <= kSpots; ++s) {
      if (screen().cell(spot_row[s], static_cast<int>(spot_column[s])).code != 24) continue;
      // Only 0 is ever replaced by a spot number, so a second arrow gives -1 and further ones keep
      // it there. An arrow left behind by an earlier step therefore shows up as a failure.
      found = found == 0 ? s : -1;
    }
    return found;
  }
  PlayerRecord& player(int p) { return game.players[p]; }
};

TEST_F(BetEntry, OpeningLinesAndAmountField) {
  enter_until_wait(3);
  EXPECT_EQ(cols(25, 1, 3), "   ");
  // The expected text mixes the capital letter O with the digit zero, as in 5OO.OO against 5O.00,
  // and has to match the screen character for character.
  EXPECT_EQ(cols(25, 4, 76),
            "HOUSE LIMITS : $ 5OO.OO BOX NUMBER OR PLACE BETS / $ 5O.00 ALL OTHER BETS");
  EXPECT_EQ(cols(20, 60, 79), " <F9>  Cancel PLYR  ");
  EXPECT_EQ(cols(22, 60, 79), " <ESC> Abort CMD    ");
  EXPECT_EQ(cols(15, 14, 46), "Terminate entry with <Return> key");
  EXPECT_EQ(screen().cell(16, 37).code, 25);
  EXPECT_EQ(cols(19, 35, 37), "___");
  // While the amount is being asked, both the field and the seat's letter in column 8 blink; the
  // letter turns steady white once the entry is over.
  EXPECT_EQ(screen().cell(19, 35).attr, kBlinkYellow);
  EXPECT_EQ(cols(19, 8, 8), "C");
  EXPECT_EQ(attr(19, 8), kBlinkYellow);
  EXPECT_EQ(screen().cursor_row(), 19);
  EXPECT_EQ(screen().cursor_column(), 35);
  EXPECT_EQ(tones_of(100), 1);
}

TEST_F(BetEntry, FieldBetPlacedWithItsNameAndAmount) {
  // The first Return ends the amount and the second accepts the spot under the marker, which is 15
  // for a seat without a bet.
  backend.script_text("25\r\r");  // the marker starts on the field
  enter(3);
  EXPECT_EQ(player(3).bet_code, Spot::field);
  EXPECT_EQ(player(3).bet_amount, 25);
  EXPECT_EQ(cols(19, 10, 29), "Bet on the Field    ");
  EXPECT_EQ(cols(19, 30, 37), "Bet $ 25");
  EXPECT_EQ(attr(19, 8), kBrightWhite);
  EXPECT_EQ(marker_spot(), 0) << "the closing steps erase the marker";
  // The closing steps also put back the help box and the key list that the entry had overwritten;
  // 0xC9 is the top left corner of a double-lined frame in code page 437.
  EXPECT_EQ(cols(15, 1, 58).front(), '\xC9');
  EXPECT_EQ(cols(15, 2, 57), "Use cursor movement keys to place marker at the position");
  EXPECT_EQ(cols(16, 3, 56), "directly below the bet of your choice / Press <RETURN>");
  EXPECT_EQ(cols(18, 61, 80), "<F3> = COME BET     ");
  EXPECT_EQ(cols(22, 61, 80), "<Esc>= ABORT CMD    ");
}

TEST_F(BetEntry, EmptyAmountPlacesNoBet) {
  put_bet(game, 2, Spot::pass_line, 10);
  // The first Return stores an amount of 0. The second accepts the pass line, where the marker
  // starts because of the old bet, and a spot taken with nothing on it is stored as no bet, so
  // this also removes a bet.
  backend.script_text("\r\r");
  enter(2);
  EXPECT_EQ(player(2).bet_code, Spot::none);
  EXPECT_EQ(player(2).bet_amount, 0);
  EXPECT_EQ(cols(18, 10, 29), std::string(20, ' '));
  EXPECT_EQ(cols(18, 30, 37), "Bet $  0");
}

TEST_F(BetEntry, FourthDigitAcceptsThreeAndIsErased) {
  // The fourth digit acts as the Return that ends the field, which is why no Return is scripted.
  backend.script_text("1234");
  enter_until_wait(1);  // now waiting in the marker placement
  EXPECT_EQ(player(1).bet_amount, 123);
  EXPECT_EQ(cols(17, 35, 38), "123 ");
  // The 4 was used up by the amount field. Had it reached the placement it would have counted as
  // keypad left and moved the marker to 14.
  EXPECT_EQ(marker_spot(), 15);
}

TEST_F(BetEntry, NonDigitsBeepInTheAmountField) {
  backend.script_text("a");
  backend.script({key::kLeft, key::f(2)});
  backend.script_text("7\r");
  enter_until_wait(1);
  // One beep each for the letter, the left arrow and F2. None of them ends the field or adds to
  // the amount, so the 7 that follows is the whole bet.
  EXPECT_EQ(tones_of(800), 3);
  EXPECT_EQ(player(1).bet_amount, 7);
}

TEST_F(BetEntry, AmountAboveFiveHundredIsRefusedWithAFreshField) {
  // 500 is the highest amount the field itself takes. The lower limit of 50 depends on the spot
  // and can be applied only once one is chosen.
  backend.script_text("750\r");
  enter_until_wait(4);
  EXPECT_EQ(tones_of(800), 1);
  EXPECT_EQ(player(4).bet_amount, 0);
  EXPECT_EQ(cols(20, 35, 37), "___");
  EXPECT_EQ(attr(20, 35), kBrightWhite) << "the fresh field is drawn in the colours then current";
  EXPECT_EQ(screen().cursor_column(), 35);
}

TEST_F(BetEntry, HouseLimitCutsToFiftyOnTheLine) {
  // 75 passes the amount field and is cut when Return is pressed on the pass line, not before.
  backend.script_text("75");
  backend.script({key::kReturn, key::f(5), key::kReturn});
  enter(1);
  EXPECT_EQ(player(1).bet_code, Spot::pass_line);
  EXPECT_EQ(player(1).bet_amount, 50);
  EXPECT_EQ(cols(25, 3, 77),
            "$ 5O.OO IS THE HOUSE LIMIT EXCEPT FOR BOX # OR PLACE BETS WHICH IS $ 5OO.OO");
  EXPECT_EQ(attr(25, 3), kBlinkWhite);
  EXPECT_EQ(tones_of(800), 1);
  EXPECT_EQ(tones_of(50), 1);
  EXPECT_EQ(cols(17, 30, 37), "Bet $ 50");
}

TEST_F(BetEntry, BoxSpotTakesFiveHundred) {
  backend.script_text("500");
  // Home goes to spot 1 and three steps right reach spot 4, the place bet on 6.
  backend.script({key::kReturn, key::kHome, key::kRight, key::kRight, key::kRight, key::kReturn});
  enter(5);
  EXPECT_EQ(player(5).bet_code, Spot::place6);
  EXPECT_EQ(player(5).bet_amount, 500);
  EXPECT_EQ(player(5).box_number, 6);
  EXPECT_TRUE(player(5).placed_since_roll);
  EXPECT_EQ(cols(21, 10, 29), "Box # 6 to come     ");
  // The 50 hertz tone belongs to the limit cut, so its absence shows that 500 went through
  // untouched.
  EXPECT_EQ(tones_of(50), 0);
}

TEST_F(BetEntry, ComeWithoutPointIsCutThenIllegal) {
  backend.script_text("75");
  backend.script({key::kReturn, key::f(3), key::kReturn});
  enter_until_wait(1);
  // The cut comes before the legality test, so the record already holds 50 while no spot has been
  // stored. Until a legal spot is taken or the entry is left, the amount is only provisional.
  EXPECT_EQ(player(1).bet_amount, 50);
  EXPECT_EQ(player(1).bet_code, Spot::none);
  EXPECT_EQ(cols(17, 61, 78), "*ILLEGAL BET/RE-DO");
  EXPECT_EQ(attr(17, 61), kBlinkYellow);
  EXPECT_EQ(marker_spot(), 1) << "the marker waits where it was";
  // One beep for the cut from 75 to 50 and one for the illegal spot.
  EXPECT_EQ(tones_of(800), 2);
}

TEST_F(BetEntry, IllegalMessageGoesWithTheNextKeyAndAnotherSpotIsTaken) {
  backend.script_text("20");
  // A come bet needs a point, so the first Return is refused. F5 then wipes the message and also
  // moves the marker, so the key that clears the message is not lost.
  backend.script({key::kReturn, key::f(3), key::kReturn, key::f(5), key::kReturn});
  enter(1);
  EXPECT_EQ(player(1).bet_code, Spot::pass_line);
  // The refused come bet must leave nothing in the record, or the pass line bet would carry a come
  // roll.
  EXPECT_EQ(player(1).come_roll, 0);
  EXPECT_EQ(cols(17, 60, 78), std::string(19, ' '));
}

TEST_F(BetEntry, LineBetsAreIllegalWhileAPointIsOn) {
  game.point = 6;
  // The function keys jump straight to their spot, so it does not matter where the marker stood
  // before.
  for (const KeyEvent spot_key : {key::f(5), key::f(6)}) {
    backend.script_text("10");
    backend.script({key::kReturn, spot_key, key::kReturn});
    enter_until_wait(1);
    EXPECT_EQ(cols(17, 61, 78), "*ILLEGAL BET/RE-DO");
    EXPECT_EQ(player(1).bet_code, Spot::none);
  }
}

TEST_F(BetEntry, FieldsEachKindOfSpotSets) {
  struct Case {
    const char* what;
    // Routes start at spot 15 and count along the spot numbers: End is 29, so three steps left
    // give 26, the hard six; F4 is 8, so six steps right give 14, the lay bet on 10.
    std::vector<KeyEvent> keys;  // from the field, ending on the spot
    Spot spot;
    int box_number, come_roll;
    bool hardway_flag, placed;
  };
  const Case cases[] = {
      {"come", {key::f(3)}, Spot::come, 0, 8, false, true},
      {"don't come", {key::f(4)}, Spot::dont_come, 0, 8, false, true},
      {"lay 10", {key::f(4), key::kRight, key::kRight, key::kRight, key::kRight, key::kRight,
                  key::kRight}, Spot::lay10, -10, 0, false, true},
      {"place 4", {key::f(3), key::kRight}, Spot::place4, 4, 0, false, true},
      {"lay 4", {key::f(4), key::kRight}, Spot::lay4, -4, 0, false, true},
      {"hard six", {key::kEnd, key::kLeft, key::kLeft, key::kLeft}, Spot::hard_six, 0, 0, true,
       true},
      {"big eight", {key::kRight, key::kRight, key::kRight, key::kRight}, Spot::big_eight, 0, 0,
       false, false},
  };
  for (const Case& c : cases) {
    game = CrapsGame{};
    game.point = 5;
    // A come bet records the roll it first takes part in, which is the next one: 7 rolls so far
    // give a come_roll of 8.
    game.shooter_rolls = 7;
    backend.script_text("10\r");
    for (const KeyEvent k : c.keys) backend.script(k);
    backend.script(key::kReturn);
    enter(6);
    const PlayerRecord& r = player(6);
    EXPECT_EQ(r.bet_code, c.spot) << c.what;
    EXPECT_EQ(r.box_number, c.box_number) << c.what;
    EXPECT_EQ(r.come_roll, c.come_roll) << c.what;
    EXPECT_EQ(r.hardway_flag, c.hardway_flag) << c.what;
    EXPECT_EQ(r.placed_since_roll, c.placed) << c.what;
  }
}

// The marker walks a ring of spots numbered 1 to 29. Down and up step forward and back by one just
// as right and left do, whatever the layout on the screen looks like.
TEST_F(BetEntry, MarkerMoves) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
    int spot;
  };
  const KeyEvent code28{28, 0}, code29{29, 0};
  const Case cases[] = {
      {"starts on the field", {}, 15},
      {"Home", {key::kHome}, 1},
      {"End", {key::kEnd}, 29},
      {"left from spot 1 wraps", {key::kHome, key::kLeft}, 29},
      {"right from spot 29 wraps", {key::kEnd, key::kRight}, 1},
      {"right", {key::kRight}, 16},
      {"down", {key::kDown}, 16},
      {"left", {key::kLeft}, 14},
      {"up", {key::kUp}, 14},
      {"F3 come", {key::f(3)}, 1},
      {"F4 don't come", {key::f(4)}, 8},
      {"F5 pass line", {key::f(5)}, 20},
      {"F6 don't pass", {key::f(6)}, 17},
      {"keypad 4", {key::ch('4')}, 14},
      {"keypad 8", {key::ch('8')}, 14},
      {"keypad 6", {key::ch('6')}, 16},
      {"keypad 2", {key::ch('2')}, 16},
      {"keypad 7 is Home", {key::ch('7')}, 1},
      {"keypad 1 is End", {key::ch('1')}, 29},
      {"code 28 forward", {code28}, 16},
      {"code 29 back", {code29}, 14},
      {"ignored: letter", {key::ch('x')}, 15},
      {"ignored: 5 and 0", {key::ch('5'), key::ch('0')}, 15},
      {"ignored: F2, Tab, Ctrl+A", {key::f(2), key::kTab, key::ctrl('a')}, 15},
      {"a run of moves", {key::kHome, key::kRight, key::kRight, key::ch('6'), key::kUp}, 3},
  };
  for (const Case& c : cases) {
    game = CrapsGame{};
    // An entry stopped in the placement leaves its arrow on the screen. Without clearing, the next
    // case would find two arrows and marker_spot would return -1.
    con.clear_screen();
    // The empty amount leads straight to the placement; without this Return the digits in the
    // cases would be typed into the amount field.
    backend.script_text("\r");
    for (const KeyEvent k : c.keys) backend.script(k);
    enter_until_wait(2);
    EXPECT_EQ(marker_spot(), c.spot) << c.what;
  }
}

TEST_F(BetEntry, MarkerStartsOnTheCurrentBet) {
  put_bet(game, 7, Spot::any_three, 5);
  backend.script_text("5\r");
  enter_until_wait(7);
  EXPECT_EQ(marker_spot(), 22);
}

// A line bet is locked while a point is on. A hardway, come or don't come bet is free only until
// the next roll, which placed_since_roll tells, and a don't come bet is locked without a point
// even when that flag is set. The bet code decides which rule applies.
TEST_F(BetEntry, LockTest) {
  struct Case {
    const char* what;
    int point;
    PlayerRecord record;
    bool locked;
  };
  const Case cases[] = {
      {"pass line while a point is on", 6, {.bet_amount = 10, .bet_code = Spot::pass_line}, true},
      {"don't pass while a point is on", 6, {.bet_amount = 10, .bet_code = Spot::dont_pass}, true},
      {"pass line on the come-out", 0, {.bet_amount = 10, .bet_code = Spot::pass_line}, false},
      {"hardway after a roll", 0,
       {.bet_amount = 10, .bet_code = Spot::hard_six, .hardway_flag = true}, true},
      {"hardway placed this turn", 0,
       {.bet_amount = 10, .bet_code = Spot::hard_six, .placed_since_roll = true,
        .hardway_flag = true},
       false},
      {"come bet after a roll", 6, {.bet_amount = 10, .bet_code = Spot::come, .come_roll = 2},
       true},
      {"come bet placed this turn", 6,
       {.bet_amount = 10, .bet_code = Spot::come, .placed_since_roll = true, .come_roll = 2},
       false},
      {"don't come after the point was decided", 0,
       {.bet_amount = 10, .bet_code = Spot::dont_come, .placed_since_roll = true, .come_roll = 2},
       true},
      // Fields of another kind left in a record (written by an older run) lock nothing.
      {"stale hardway flag on a field bet", 0,
       {.bet_amount = 10, .bet_code = Spot::field, .hardway_flag = true}, false},
      {"stale come roll on a place bet", 6,
       {.bet_amount = 10, .bet_code = Spot::place6, .box_number = 6, .come_roll = 3}, false},
      {"stale come roll, no bet", 6, {.bet_code = Spot::taken_down, .come_roll = 3}, false},
  };
  for (const Case& c : cases) {
    game = CrapsGame{};
    // The lock message of an earlier case would otherwise still be there when an unlocked case
    // expects blanks.
    con.clear_screen();
    game.point = static_cast<Int16>(c.point);
    game.players[4] = c.record;
    // Tones pile up across the cases, so the locked ones are checked by the increase.
    const std::size_t tones = backend.tones().size();
    if (c.locked) {
      // No keys are scripted: a locked seat is turned away without asking for anything, so the
      // entry finishes by itself. An unlocked seat stops at the amount field, with its old bet
      // untouched as no key has come yet.
      enter(4);
      EXPECT_EQ(cols(17, 62, 77), "#D BET LOCKED IN") << c.what;
      EXPECT_EQ(attr(17, 62), kBlinkYellow) << c.what;
      EXPECT_EQ(backend.tones().size(), tones + 2) << c.what << ": the opening tone and a beep";
      EXPECT_EQ(attr(20, 8), kBrightWhite) << c.what;
      EXPECT_EQ(cols(20, 30, 37), "Bet $ 10") << c.what;
    } else {
      enter_until_wait(4);
      EXPECT_EQ(cols(17, 62, 77), std::string(16, ' ')) << c.what;
      EXPECT_EQ(attr(20, 8), kBlinkYellow) << c.what << ": the amount entry is open";
    }
    EXPECT_EQ(game.players[4].bet_code, c.record.bet_code) << c.what;
    EXPECT_EQ(game.players[4].bet_amount, c.record.bet_amount) << c.what;
  }
}

TEST_F(BetEntry, F9CancelsTheSeat) {
  game.player_name[2] = "Sally ";
  put_bet(game, 2, Spot::place6, 100);
  game.players[2].bank = -35;
  // The digit comes first to show that F9 works with an amount half typed, and that the 1 does not
  // end up in the cleared record.
  backend.script({key::ch('1'), key::f(9)});
  enter(2);
  EXPECT_EQ(game.player_name[2], "Player");
  // Cancelling wipes the bank as well as the bet, so a debt of 35 goes with the player.
  EXPECT_EQ(game.players[2].bank, 0);
  EXPECT_EQ(game.players[2].bet_code, Spot::none);
  EXPECT_EQ(game.players[2].bet_amount, 0);
  EXPECT_EQ(game.players[2].box_number, 0);
  EXPECT_FALSE(game.players[2].placed_since_roll);
  EXPECT_EQ(cols(18, 1, 8), "Player B");
}

// --- Esc: the bet is left as it was. ---

TEST_F(BetEntry, EscLeavesTheBetAsItWas) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
  };
  const Case cases[] = {
      {"in the amount field", {key::ch('3'), key::kEsc}},
      {"after a refused amount", {key::ch('9'), key::ch('9'), key::ch('9'), key::kReturn,
                                  key::kEsc}},
      {"in the marker placement", {key::ch('4'), key::kReturn, key::kRight, key::kEsc}},
      {"after the limit cut and an illegal spot",
       {key::ch('8'), key::ch('0'), key::kReturn, key::f(4), key::kReturn, key::kEsc}},
  };
  for (const Case& c : cases) {
    game = CrapsGame{};
    // The old bet differs from what each case types, so a provisional amount left behind would
    // show: 4 in the third case, or 50 in the last, where 80 is cut before don't come is refused.
    put_bet(game, 1, Spot::place10, 200);
    for (const KeyEvent k : c.keys) backend.script(k);
    enter(1);
    const PlayerRecord& r = player(1);
    EXPECT_EQ(r.bet_amount, 200) << c.what;
    EXPECT_EQ(r.bet_code, Spot::place10) << c.what;
    EXPECT_EQ(r.box_number, 10) << c.what;
    EXPECT_EQ(cols(17, 30, 37), "Bet $200") << c.what;
    EXPECT_EQ(marker_spot(), 0) << c.what;
  }
}

// --- Fields of a moved bet, and seats that must stay usable. ---

TEST_F(BetEntry, MovingABetClearsTheFieldsOfItsOldKind) {
  struct Case {
    const char* what;
    Spot from_spot;
    std::vector<KeyEvent> to_keys;  // from the old spot
    Spot to_spot;
  };
  const Case cases[] = {
      {"place 6 to big six", Spot::place6, {key::kEnd, key::kLeft, key::kLeft, key::kLeft, key::kLeft,
                                 key::kLeft, key::kLeft, key::kLeft, key::kLeft, key::kLeft,
                                 key::kLeft, key::kLeft, key::kLeft, key::kLeft},
       Spot::big_six},
      {"hard four to the field", Spot::hard_four, {key::ch('4'), key::ch('4'), key::ch('4'), key::ch('4'),
                                      key::ch('4'), key::ch('4'), key::ch('4'), key::ch('4'),
                                      key::ch('4')},
       Spot::field},
      {"come to place 5", Spot::come, {key::kRight, key::kRight}, Spot::place5},
      {"don't come to the field", Spot::dont_come, {key::kEnd, key::kLeft, key::kLeft, key::kLeft,
                                      key::kLeft, key::kLeft, key::kLeft, key::kLeft,
                                      key::kLeft, key::kLeft, key::kLeft, key::kLeft,
                                      key::kLeft, key::kLeft, key::kLeft},
       Spot::field},
  };
  for (const Case& c : cases) {
    game = CrapsGame{};
    // A point has to be on for the come and don't come bets. put_bet leaves the bets as placed
    // since the last roll, so they are not locked and can still be moved.
    game.point = 9;
    put_bet(game, 8, c.from_spot, 10);
    backend.script_text("10\r");
    for (const KeyEvent k : c.to_keys) backend.script(k);
    backend.script(key::kReturn);
    enter(8);
    const PlayerRecord& r = player(8);
    // Stops at once if the route led elsewhere, since the field checks below mean something only
    // for the intended spot. From End, 13 steps left give 16, big six, and 14 give 15, the field.
    ASSERT_EQ(r.bet_code, c.to_spot) << c.what;
    // Place 5 is the one target with a number of its own: it must hold 5, while the others must
    // not keep the 6 or any other leftover.
    EXPECT_EQ(r.box_number, c.to_spot == Spot::place5 ? 5 : 0) << c.what;
    EXPECT_EQ(r.come_roll, 0) << c.what;
    EXPECT_FALSE(r.hardway_flag) << c.what;
  }
}

TEST_F(BetEntry, ZeroAmountOnALockingSpotLeavesTheSeatUsable) {
  game.point = 4;
  for (const KeyEvent spot_key : {key::f(3), key::f(4), key::kEnd}) {
    backend.script_text("\r");
    // End stands for the hard six here, which has no key of its own and is reached by three more
    // steps left.
    if (spot_key == key::kEnd) {
      backend.script({key::kEnd, key::kLeft, key::kLeft, key::kLeft, key::kReturn});  // hard six
    } else {
      backend.script({spot_key, key::kReturn});
    }
    enter(3);
    EXPECT_EQ(player(3).bet_code, Spot::none);
    EXPECT_EQ(player(3).come_roll, 0);
    EXPECT_FALSE(player(3).hardway_flag);
    // The roll ends the turn in which the bet was placed, the moment when a leftover come roll or
    // hardway flag would begin to lock. A total of 3 neither makes the point of 4 nor loses it, so
    // come bets stay legal for the next pass of the loop.
    play_roll(game, 1, 2);  // a roll in between: nothing may lock the seat now
    // Wipes the place of the lock message, so that the check below sees only what the following
    // entry writes.
    con.move_cursor(17, 60);
    con.write_spaces(19);
    enter_until_wait(3);
    EXPECT_EQ(cols(17, 62, 77), std::string(16, ' '));
  }
}

TEST_F(BetEntry, PlacedBoxBetIsPaidOnlyWhileItIsThere) {
  // Through the keys: a place bet on 8 moved to the field before the roll earns nothing on an 8.
  backend.script_text("10\r");
  // Four steps right of spot 1 is spot 5, the place bet on 8; the ten steps in the second entry
  // then lead to 15, the field.
  backend.script({key::kHome, key::kRight, key::kRight, key::kRight, key::kRight, key::kReturn});
  enter(1);
  ASSERT_EQ(player(1).box_number, 8);
  // Moved before the roll: the marker starts on the place bet, ten steps right is the field.
  backend.script_text("10\r");
  for (int k = 0; k < 10; ++k) backend.script(key::kRight);
  backend.script(key::kReturn);
  enter(1);
  ASSERT_EQ(player(1).bet_code, Spot::field);
  // A box number still at 8 would let the roll below pay the place bet too, leaving the bank above
  // -10.
  EXPECT_EQ(player(1).box_number, 0);
  play_roll(game, 4, 4);  // field loses 10; no place payment
  EXPECT_EQ(player(1).bank, -10);
}

}  // namespace
}  // namespace felt::craps::test
