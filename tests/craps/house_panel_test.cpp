// The operator's panel: its five figures where they belong, no share (and no division) before a
// dollar has been bet, and any key closing it.
#include <gtest/gtest.h>

#include "console/number_format.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps::test {
namespace {

// Colour 12 on a black background, without the blink bit.
constexpr std::uint8_t kLightRed = 0x0C;

class HousePanel : public CrapsTable {
 protected:
  // Scripts exactly one key and runs the panel to its end, so a panel that asked for a second key
  // would fail the test. The screen stays as the panel left it.
  void show(KeyEvent k = key::kEsc) {
    backend.script(k);
    run_to_end([&] { show_house_panel(game, con); });
  }
};

TEST_F(HousePanel, FreshStatisticsShowNoShare) {
  show();
  EXPECT_EQ(cols(15, 1, 26), "Total $$ Bet           $0 ");
  // With a total of zero there is nothing to divide by, so the whole stretch between the two
  // figures must stay blank.
  EXPECT_EQ(cols(15, 27, 59), std::string(33, ' ')) << "no percentage";
  EXPECT_EQ(cols(16, 1, 26), "House Profit           $0 ");
  EXPECT_EQ(cols(16, 30, 59), "House P/L Today         $0.00 ");
  EXPECT_EQ(cols(19, 60, 78), "    GAMES PLAYED   ");
  EXPECT_EQ(cols(21, 62, 77), "Today          0");
  EXPECT_EQ(cols(22, 62, 77), "To Date        0");
  EXPECT_EQ(attr(15, 1), kLightRed);
  EXPECT_EQ(attr(22, 77), kLightRed);
}

// The share is -56.5 / 1234 = -4.578...%, shown as -4.58%. The profit to date is in whole dollars,
// so -56.5 becomes $57-, while today's figure keeps its cents. The trailing minus takes the column
// that is blank for a positive amount.
TEST_F(HousePanel, LosingHouseShowsTrailingMinusAndNegativeShare) {
  game.total_bet_to_date = text_to_double("1234");
  game.house_profit_to_date = text_to_double("-56.5");
  game.house_pl_today = -12.25f;
  game.rolls_today = 7;
  game.rolls_to_date = text_to_double("1234567");
  show();
  EXPECT_EQ(cols(15, 1, 26), "Total $$ Bet       $1,234 ");
  EXPECT_EQ(cols(15, 30, 59), "House % to date         -4.58%");
  EXPECT_EQ(cols(16, 1, 26), "House Profit          $57-");
  EXPECT_EQ(cols(16, 30, 59), "House P/L Today        $12.25-");
  EXPECT_EQ(cols(21, 62, 77), "Today          7");
  EXPECT_EQ(cols(22, 62, 77), "To Date  1234567");
}

// Half a dollar on half a dollar would be a valid 100%, so this shows that the limit is one dollar
// and not merely a total other than zero.
TEST_F(HousePanel, LessThanADollarBetShowsNoShare) {
  game.total_bet_to_date = text_to_double(".5");
  game.house_profit_to_date = text_to_double(".5");
  show();
  EXPECT_EQ(cols(15, 30, 59), std::string(30, ' '));
}

TEST_F(HousePanel, ClearsTheHelpColumnAndPromptRows) {
  for (int r = 15; r <= 24; ++r) {
    con.move_cursor(r, 1);
    // No panel text contains a lower-case x, so any x found afterwards is old screen content that
    // was not cleared.
    con.write_text(std::string(79, 'x'));
  }
  show();
  // From row 17 down only the help column may be cleared, as columns 1 to 59 belong to the player
  // lines. Rows 15 and 16 carry the panel's own figures and are checked separately.
  for (int r = 17; r <= 24; ++r) {
    const std::string help = cols(r, 60, 78);
    EXPECT_EQ(help.find('x'), std::string::npos) << "row " << r;
    EXPECT_EQ(cols(r, 1, 59), std::string(59, 'x')) << "player line " << r;
  }
  EXPECT_EQ(cols(15, 1, 59).find('x'), std::string::npos);
  EXPECT_EQ(cols(16, 1, 59).find('x'), std::string::npos);
}

TEST_F(HousePanel, AnyKeyClosesItAndIsConsumed) {
  // F1, a letter and the space bar all have a meaning at the betting wait, so one left unread
  // would start a command there after the panel closes.
  for (const KeyEvent k : {key::f(1), key::kEsc, key::ch('a'), key::kSpace}) {
    backend.script(k);
    run_to_end([&] { show_house_panel(game, con); });  // one key, and no second wait
    EXPECT_EQ(backend.keys_left(), 0u);
  }
  EXPECT_EQ(game.total_bet_to_date, Double(0)) << "nothing changes";
}

}  // namespace
}  // namespace felt::craps::test
