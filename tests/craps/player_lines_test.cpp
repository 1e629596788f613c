// The eight player lines: what each kind of seat shows in columns 1 to 59, which lines are green,
// and the "=" and "*" marks, drawn straight from player records that the drawing leaves as they
// were.
#include <gtest/gtest.h>

#include <utility>

#include "craps/roll_core.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps::test {
namespace {

constexpr std::uint8_t kGreen = 0x02;
constexpr std::uint8_t kBrightWhite = 0x0F;

using PlayerLines = CrapsTable;

TEST_F(PlayerLines, EachKindOfSeat) {
  struct Case {
    const char* what;
    Int16 point;
    PlayerRecord record;
    std::string line;          // columns 1..59 of player C's row
    std::uint8_t line_colour;  // the name, the bet name and the bank
  };
  //                          bank amount code placed box come hardway come_point
  const Case cases[] = {
      {"no bet", 0, {12.5f, 0, Spot::none, false, 0, 0, false, 0},
       "Player C                     Bet $  0   Bank = $     12.50 ", kGreen},
      {"taken down: no bet", 6, {0, 0, Spot::taken_down, false, 0, 0, false, 0},
       "Player C                     Bet $  0   Bank = $      0.00 ", kGreen},
      {"stake 0 on a spot keeps its name, in green", 0, {0, 0, Spot::field, false, 0, 0, false, 0},
       "Player C Bet on the Field    Bet $  0   Bank = $      0.00 ", kGreen},
      {"losing bank: comma groups and a trailing minus", 0,
       {-1234.5f, 25, Spot::big_six, false, 0, 0, false, 0},
       "Player C Big Six             Bet $ 25   Bank = $  1,234.50-", kBrightWhite},
      {"pass line on the come-out: no mark", 0, {0, 10, Spot::pass_line, false, 0, 0, false, 0},
       "Player C Pass Line           Bet $ 10   Bank = $      0.00 ", kBrightWhite},
      {"pass line while a point is on", 4, {0, 10, Spot::pass_line, false, 0, 0, false, 0},
       "Player C Pass Line          *Bet $ 10   Bank = $      0.00 ", kBrightWhite},
      {"don't pass while a point is on", 9, {0, 10, Spot::dont_pass, false, 0, 0, false, 0},
       "Player C Don't Pass Bar     *Bet $ 10   Bank = $      0.00 ", kBrightWhite},
      {"hardway before its first roll", 0, {0, 5, Spot::hard_six, true, 0, 0, true, 0},
       "Player C Hardway Six        *Bet $  5   Bank = $      0.00 ", kBrightWhite},
      {"come bet waiting for its own roll: no point to show yet", 5,
       {0, 10, Spot::come, true, 0, 4, false, 0},
       "Player C Come Bet           *Bet $ 10   Bank = $      0.00 ", kBrightWhite},
      {"don't come bet that travelled to 10", 5, {0, 10, Spot::dont_come, false, 0, 2, false, 10},
       "Player C Don't come Bet = 10*Bet $ 10   Bank = $      0.00 ", kBrightWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.point = c.point;
    game.players[3] = c.record;
    show_player_lines(game, con);
    EXPECT_EQ(cols(19, 1, 59), c.line);
    EXPECT_EQ(attr(19, 1), c.line_colour);
    EXPECT_EQ(attr(19, 10), c.line_colour);
    EXPECT_EQ(attr(19, 59), c.line_colour);
    if (c.line[28] == '*') {
      EXPECT_EQ(attr(19, 29), kGreen) << "the mark is always green";
    }
    if (c.line[24] == '=') {
      EXPECT_EQ(attr(19, 25), c.line_colour) << "the come point is in the line's colours";
    }
    EXPECT_EQ(cols(18, 1, 8), "Player B") << "the neighbours are drawn too";
  }
}


// Drawing only shows the game: the whole table, the player lines and the house panel leave every
// field as they found it, in states the table plays and in ones only a file can hold.
TEST_F(PlayerLines, DrawingLeavesTheGameAsItWas) {
  CrapsGame played;
  for (int p = 1; p <= kPlayers; ++p) played.players[p].bet_amount = 10;
  store_bet(played, 2, Spot::field);
  store_bet(played, 3, Spot::place6);
  store_bet(played, 4, Spot::hard_eight);
  play_roll(played, 2, 2);  // a point of 4
  store_bet(played, 1, Spot::come);
  play_roll(played, 3, 3);  // the come bet travels to 6, the place bet wins, the hardway stays
  CrapsGame from_a_file = played;
  from_a_file.players[5] = {7, 20, Spot::taken_down, false, 0, 0, false, 0};  // amount, no bet
  from_a_file.die1 = 9;  // a blank die
  from_a_file.dice_total = 0;
  const std::pair<const char*, CrapsGame> states[] = {
      {"fresh", CrapsGame{}}, {"played", played}, {"from a file", from_a_file}};
  for (const auto& [what, state] : states) {
    SCOPED_TRACE(what);
    game = state;
    draw_table(game, con);
    show_player_lines(game, con);
    backend.script(key::kEsc);
    run_to_end([&] { show_house_panel(game, con); });
    expect_same_file_fields(game, state);
    for (int p = 1; p <= kPlayers; ++p)
      EXPECT_EQ(game.players[p].come_point, state.players[p].come_point) << "player " << p;
  }
}

}  // namespace
}  // namespace felt::craps::test
