// Bet and spot entry by keys, from the betting wait back to it: amounts and their limit, jumping
// between cards, spot numbers refused and accepted, Esc at the first spot, the spot display.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

class BetEntry : public KenoTest {
 protected:
  void SetUp() override { start(); }
  void give(int c, int bet, std::vector<int> spots) {
    Card& card = game.cards[c];
    card.bet_amount = static_cast<Int16>(bet);
    card.spot_count = static_cast<Int16>(spots.size());
    card.spots.fill(0);
    for (std::size_t s = 0; s < spots.size(); ++s) card.spots[s + 1] = static_cast<Int16>(spots[s]);
  }
  std::vector<int> spots_of(int c) {
    std::vector<int> out;
    for (int s = 1; s <= kSlots; ++s) {
      if (game.cards[c].spots[s] != 0) out.push_back(game.cards[c].spots[s]);
    }
    return out;
  }
  int beeps() { return tones_of(800); }
};

TEST_F(BetEntry, AmountsAndTheirLimit) {
  struct Case {
    const char* keys;  // after the card letter; Esc ends the spot entry that follows
    int bet;
    int beeps;
  };
  const Case cases[] = {
      {"5\r\x1b", 5, 0},
      {"20\r\x1b", 20, 0},
      {"\r\x1b", 0, 0},         // an empty field is a bet of 0 and still goes on to spots
      {"150\x1b", 15, 0},       // a third digit takes the first two at once
      {"25\r\x1b", 0, 1},       // above the limit: refused, bet 0, the field stays
      {"25\r7\r\x1b", 7, 1},    // ... and a new amount is taken
      {"99\r\x1b", 0, 1},       // refused, then Esc leaves the card with 0
      {"x-!5\r\x1b", 5, 0},     // other keys are ignored without a sound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    HeadlessBackend b;
    Console console(b, Pacing{0.0});
    KenoGame g;
    g.cards[1].bet_amount = 3;
    g.cards[1].spot_count = 1;  // a spot to keep: a card without spots stakes nothing
    g.cards[1].spots[1] = 40;
    b.script(key::ch('a'));
    b.script_text(c.keys);
    try {
      for (;;) betting_wait(g, console);
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(g.cards[1].bet_amount, c.bet);
    int beeps = 0;
    for (const RecordedTone& t : b.tones()) beeps += std::lround(t.hertz) == 800;
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(console.screen().row_text(17).substr(28, 24), " YOU MAY NOW PLACE BETS ");
  }
}

TEST_F(BetEntry, EscOrSpaceInTheBetFieldKeepsTheBet) {
  give(1, 12, {5, 6});
  backend.script({key::ch('A'), key::ch('3'), key::kEsc, key::ch('a'), key::kSpace});
  run_until_script_ends();
  EXPECT_EQ(game.cards[1].bet_amount, 12);
  EXPECT_EQ(spots_of(1), (std::vector<int>{5, 6}));
  EXPECT_EQ(row(20, 2, 26), "Card A $ 12   2   0     0\xba");
}

TEST_F(BetEntry, BetAndSpotsByKeys) {
  backend.script_text("b5\r" "7\r" "12\r" "\x1b");
  run_until_script_ends();
  EXPECT_EQ(game.cards[2].bet_amount, 5);
  EXPECT_EQ(game.cards[2].spot_count, 2);
  EXPECT_EQ(spots_of(2), (std::vector<int>{7, 12}));
  EXPECT_EQ(row(21, 2, 26), "Card B $  5   2   0     0\xba");
}

TEST_F(BetEntry, JumpingToAnotherCard) {
  backend.script_text("a" "c" "E" "4\r" "9\r" "\x1b");
  run_until_script_ends();
  EXPECT_EQ(game.cards[1].bet_amount, 0);
  EXPECT_EQ(game.cards[3].bet_amount, 0);
  EXPECT_EQ(game.cards[5].bet_amount, 4);
}

TEST_F(BetEntry, SpotNumbersRefusedAndAccepted) {
  // 07 is 7; 7 again, 0, 81, 99 and an empty Return are refused under the same ordinal; three
  // digits take the first two.
  backend.script_text("a1\r" "07\r" "7\r" "0\r" "81\r" "99\r" "\r" "123" "80\r");
  run_until_script_ends();  // ends waiting for the fourth spot
  EXPECT_EQ(spots_of(1), (std::vector<int>{7, 12, 80}));
  EXPECT_EQ(game.cards[1].spot_count, 3);
  EXPECT_EQ(beeps(), 5);
  EXPECT_EQ(row(18, 31, 19), "ENTER SPOT NO.    4");
  // The accepted spots stand marked on the board, green.
  EXPECT_EQ(row(board_row(12), board_column(12), 5), "[ 12]");
  EXPECT_EQ(attr(board_row(12), board_column(12)), 0x02);
}

TEST_F(BetEntry, SpotEntryEndsOnSpaceAndTakesOnlyDigits) {
  // A card letter jumps only from the bet field; here it, F9 and the other keys are no spots.
  give(3, 6, {40});
  backend.script_text("a5\r" "7\r" "c");
  backend.script({key::f(9), key::ch('x'), key::kLeft});
  backend.script_text("1" "2\r" " ");
  run_until_script_ends();
  EXPECT_EQ(spots_of(1), (std::vector<int>{7, 12}));
  EXPECT_EQ(game.cards[1].spot_count, 2);
  EXPECT_EQ(game.cards[1].bet_amount, 5);
  EXPECT_EQ(spots_of(3), (std::vector<int>{40}));
  EXPECT_EQ(game.cards[3].bet_amount, 6);
  EXPECT_EQ(beeps(), 0);
  EXPECT_EQ(row(17, 29, 24), " YOU MAY NOW PLACE BETS ");
}

TEST_F(BetEntry, TheFifteenthSpotEndsTheEntry) {
  backend.script_text("o2\r");
  for (int n = 1; n <= 15; ++n) backend.script_text(std::to_string(n * 5) + "\r");
  run_until_script_ends();
  EXPECT_EQ(game.cards[15].spot_count, 15);
  EXPECT_EQ(spots_of(15).back(), 75);
  EXPECT_EQ(row(17, 29, 24), " YOU MAY NOW PLACE BETS ");
}

TEST_F(BetEntry, EscAtTheFirstSpot) {
  struct Case {
    const char* what;
    std::vector<int> before;  // the card's spots when its letter is pressed (bet 9)
    const char* bet_keys;
    std::vector<int> spots;
    int spot_count;
    int bet;
  };
  const Case cases[] = {
      {"with a bet the old spots stay", {3, 4, 5}, "5\r", {3, 4, 5}, 3, 5},
      // With nothing at stake the card is left without spots, and its count says so.
      {"without a bet the spots go", {3, 4, 5}, "\r", {}, 0, 0},
      // No spots to keep: a bet on the card could never be paid, so none stands.
      {"a bet on a card without spots goes", {}, "10\r", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend b;
    Console console(b, Pacing{0.0});
    KenoGame g;
    g.cards[4].bet_amount = 9;
    g.cards[4].spot_count = static_cast<Int16>(c.before.size());
    for (std::size_t s = 0; s < c.before.size(); ++s) {
      g.cards[4].spots[s + 1] = static_cast<Int16>(c.before[s]);
    }
    g.cards[4].last_win = 27;
    b.script(key::ch('d'));
    b.script_text(c.bet_keys);
    b.script(key::kEsc);
    try {
      for (;;) betting_wait(g, console);
    } catch (const ScriptEnded&) {
    }
    std::vector<int> held;
    for (int s = 1; s <= kSlots; ++s) {
      if (g.cards[4].spots[s] != 0) held.push_back(g.cards[4].spots[s]);
    }
    EXPECT_EQ(held, c.spots);
    EXPECT_EQ(g.cards[4].spot_count, c.spot_count);
    EXPECT_EQ(held_spots(g.cards[4]), g.cards[4].spot_count);
    EXPECT_EQ(g.cards[4].bet_amount, c.bet);
    EXPECT_EQ(g.cards[4].last_win, 27) << "no spot entered: the last result stays";
  }
}

TEST_F(BetEntry, TheKeepSpotsHintStandsUntilTheFirstSpot) {
  give(1, 2, {9});
  backend.script_text("a\r");
  run_until_script_ends();  // waiting for the first spot
  EXPECT_EQ(row(17, 25, 30), "To keep same spots press <Esc>");
  EXPECT_EQ(row(25, 2, 16), std::string(16, '.'));
  EXPECT_EQ(row(25, 18, 45), "Press <Esc> key or <space bar>  when finished");
  EXPECT_EQ(row(18, 31, 19), "ENTER SPOT NO.    1");

  HeadlessBackend b;
  Console console(b, Pacing{0.0});
  KenoGame g;
  g.cards[1] = game.cards[1];
  b.script_text("a\r9\r");
  try {
    for (;;) betting_wait(g, console);
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(console.screen().row_text(17), std::string(80, ' '));
  EXPECT_EQ(console.screen().row_text(18).substr(30, 19), "ENTER SPOT NO.    2");
}

TEST_F(BetEntry, ACardWithoutSpotsGetsNoKeepSpotsHint) {
  backend.script_text("a\r");
  run_until_script_ends();
  EXPECT_EQ(row(17), std::string(80, ' '));
}

TEST_F(BetEntry, RecallShowsTheSpotsAndLastHits) {
  give(1, 5, {10, 11, 12});
  game.cards[1].last_win = 15;
  for (int i = 1; i <= kDrawn; ++i) game.last_draw[i] = static_cast<Int16>(i + 10);  // 11..30
  backend.script(key::ch('a'));
  run_until_script_ends();  // waiting in the bet field

  EXPECT_EQ(row(17, 19, 44), "Enter $$ BET by Card # A Then press <Return>");
  EXPECT_EQ(row(18, 15, 52), "You may jump to another Card by pressing card letter");
  EXPECT_EQ(row(19), std::string(15, ' ') + "House LIMIT $2O.OO / Press <F-9> to CANCEL player" +
                         std::string(16, ' '));
  EXPECT_EQ(row(25, 1, 78), std::string(18, ' ') + "Player # A WON \x10  $   15 on the last game " +
                                std::string(18, ' '));
  struct Spot {
    int n;
    std::uint8_t attr;
  };
  for (const Spot s : {Spot{10, 0x02}, Spot{11, 0x8F}, Spot{12, 0x8F}}) {
    EXPECT_EQ(row(board_row(s.n), board_column(s.n), 5), "[" + number_label(s.n) + "]");
    EXPECT_EQ(attr(board_row(s.n), board_column(s.n)), s.attr) << s.n;
  }
  // The bet field: two blinking underscores over the bet.
  EXPECT_EQ(row(20, 11, 2), "__");
  EXPECT_EQ(attr(20, 11), 0x8F);
}

TEST_F(BetEntry, ACardWithoutSpotsKeepsTheRecallLine) {
  backend.script(key::ch('g'));
  run_until_script_ends();
  EXPECT_EQ(row(17), std::string(27, ' ') + "Recall Card for player # G" + std::string(27, ' '));
  EXPECT_EQ(row(board_row(1), board_column(1), 5), "   1 ");
  EXPECT_EQ(attr(board_row(1), board_column(1)), 0x70);
}

TEST_F(BetEntry, LeavingMarksTheLastGame) {
  backend.script({key::kSpace, key::ch('a'), key::kEsc});
  run_until_script_ends();
  for (int i = 1; i <= kDrawn; ++i) {
    const int n = game.last_draw[i];
    EXPECT_EQ(row(board_row(n), board_column(n), 5), "[" + number_label(n) + "]") << n;
    EXPECT_EQ(attr(board_row(n), board_column(n)), 0x02) << n;
  }
}

TEST_F(BetEntry, NewSpotsClearTheLastResult) {
  give(6, 3, {1});
  game.cards[6].hits = 1;
  game.cards[6].last_win = 9;
  backend.script_text("f3\r" "44\r" "\x1b");
  run_until_script_ends();
  EXPECT_EQ(game.cards[6].hits, 0);
  EXPECT_EQ(game.cards[6].last_win, 0);
  EXPECT_EQ(spots_of(6), (std::vector<int>{44}));
}

TEST_F(BetEntry, F9CancelsThePlayer) {
  give(2, 10, {1, 2, 3});
  game.cards[2].bank = -370;
  game.cards[2].player_name = "Ruth";
  game.cards[2].hits = 2;
  game.cards[2].last_win = 10;
  backend.script({key::ch('b'), key::ch('1'), key::f(9)});
  run_until_script_ends();
  const Card& card = game.cards[2];
  EXPECT_EQ(card.bet_amount, 0);
  EXPECT_EQ(card.spot_count, 0);
  EXPECT_EQ(card.hits, 0);
  EXPECT_EQ(card.last_win, 0);
  EXPECT_EQ(card.bank, Double(0));  // the player takes the card's result along
  EXPECT_EQ(card.player_name, "Card");
  EXPECT_EQ(spots_of(2), std::vector<int>{});
  EXPECT_EQ(row(21, 2, 26), "Card B $  0   0   0     0\xba");
  EXPECT_EQ(row(17, 29, 24), " YOU MAY NOW PLACE BETS ");
}


// Types keys ahead when the bet has been taken (the second 330 Hz tone of an entry), before the
// spot entry starts waiting.
class TypeAheadAfterBet : public HeadlessBackend {
 public:
  std::string keys;
  int tones_330 = 0;
  void play_tone(double hertz, TimePoint start, TimePoint end) override {
    HeadlessBackend::play_tone(hertz, start, end);
    if (std::lround(hertz) == 330 && ++tones_330 == 2) {
      for (char c : keys) type_ahead(key::ch(c));
    }
  }
};

TEST(SpotEntry, SpotsTypedAheadAreUsed) {
  TypeAheadAfterBet b;
  b.keys = "7\r19\r";
  Console con(b, Pacing{0.0});
  KenoGame game;
  b.script_text("b4\r");
  b.script(key::kEsc);
  try {
    for (;;) betting_wait(game, con);
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(game.cards[2].bet_amount, 4);
  EXPECT_EQ(game.cards[2].spot_count, 2);
  EXPECT_EQ(game.cards[2].spots[1], 7);
  EXPECT_EQ(game.cards[2].spots[2], 19);
}

}  // namespace
}  // namespace felt::keno::test
