// Settlement: every row of the outcome tables as (spot, state, dice) -> (bank change, house change,
// dollars counted, bet left or taken down), stakes of 10, held against both the game and the
// roll's outcome; the money operations' rounding; the cut of the to-date totals; and the mended
// faults (box fields left behind, a bet code no spot has, come points across a come-out craps,
// come points through the statistics file).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "console/number_format.h"
#include "tests/craps/bets_fixture.h"

namespace felt::craps::test {
namespace {

struct Case {
  const char* what;
  Spot spot;
  int point;        // the shooter's point when the bet is made (0: come-out)
  int come_point;   // come and don't come: rolled to this before the case's roll (0: fresh)
  int die1, die2;
  Single net;       // bank change on the case's roll
  int counted;      // dollars added to total_bet_to_date
  bool stays;       // still on the table afterwards
};

// A failing row names itself instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what << " (spot " << number(c.spot) << ", point " << c.point << ", roll " << c.die1 << "+"
      << c.die2 << ")";
}

const Case kCases[] = {
    // Field: collected every roll, paid 2 (and once more on 2 and 12); stays.
    {"field 2 pays double", Spot::field, 0, 0, 1, 1, 20, 10, true},
    {"field 3", Spot::field, 0, 0, 1, 2, 10, 10, true},
    {"field 4", Spot::field, 0, 0, 2, 2, 10, 10, true},
    {"field 5", Spot::field, 0, 0, 2, 3, -10, 10, true},
    {"field 6", Spot::field, 0, 0, 3, 3, -10, 10, true},
    {"field 7", Spot::field, 0, 0, 3, 4, -10, 10, true},
    {"field 8", Spot::field, 0, 0, 4, 4, -10, 10, true},
    {"field 9", Spot::field, 0, 0, 4, 5, 10, 10, true},
    {"field 10", Spot::field, 0, 0, 5, 5, 10, 10, true},
    {"field 11", Spot::field, 0, 0, 5, 6, 10, 10, true},
    {"field 12 pays triple", Spot::field, 0, 0, 6, 6, 30, 10, true},
    // Pass line and don't pass bar: decided by the shooter's cycle, never taken down.
    {"pass come-out 7", Spot::pass_line, 0, 0, 3, 4, 10, 10, true},
    {"pass come-out 11", Spot::pass_line, 0, 0, 5, 6, 10, 10, true},
    {"pass come-out 2", Spot::pass_line, 0, 0, 1, 1, -10, 10, true},
    {"pass come-out 3", Spot::pass_line, 0, 0, 1, 2, -10, 10, true},
    {"pass come-out 12", Spot::pass_line, 0, 0, 6, 6, -10, 10, true},
    {"pass point set", Spot::pass_line, 0, 0, 2, 4, 0, 0, true},
    {"pass point made", Spot::pass_line, 6, 0, 2, 4, 10, 10, true},
    {"pass seven-out", Spot::pass_line, 6, 0, 3, 4, -10, 10, true},
    {"pass no decision", Spot::pass_line, 6, 0, 4, 4, 0, 0, true},
    {"don't pass come-out 7", Spot::dont_pass, 0, 0, 3, 4, -10, 10, true},
    {"don't pass come-out 11", Spot::dont_pass, 0, 0, 5, 6, -10, 10, true},
    {"don't pass come-out 2", Spot::dont_pass, 0, 0, 1, 1, 10, 10, true},
    {"don't pass come-out 3", Spot::dont_pass, 0, 0, 1, 2, 10, 10, true},
    {"don't pass come-out 12 is a push", Spot::dont_pass, 0, 0, 6, 6, 0, 0, true},
    {"don't pass point set", Spot::dont_pass, 0, 0, 1, 3, 0, 0, true},
    {"don't pass point made", Spot::dont_pass, 6, 0, 1, 5, -10, 10, true},
    {"don't pass seven-out", Spot::dont_pass, 6, 0, 1, 6, 10, 10, true},
    {"don't pass no decision", Spot::dont_pass, 6, 0, 2, 3, 0, 0, true},
    // One-roll bets: charged before the dice land, the payment returns the stake; they stay.
    {"any seven wins", Spot::any_seven, 0, 0, 2, 5, 50, 10, true},
    {"any seven loses", Spot::any_seven, 0, 0, 2, 4, -10, 10, true},
    {"any eleven wins", Spot::any_eleven, 0, 0, 6, 5, 150, 10, true},
    {"any eleven loses", Spot::any_eleven, 0, 0, 3, 4, -10, 10, true},
    {"any craps on 2", Spot::any_craps, 0, 0, 1, 1, 80, 10, true},
    {"any craps on 3", Spot::any_craps, 0, 0, 2, 1, 80, 10, true},
    {"any craps on 12", Spot::any_craps, 0, 0, 6, 6, 80, 10, true},
    {"any craps loses", Spot::any_craps, 6, 0, 3, 4, -10, 10, true},
    {"any three wins", Spot::any_three, 0, 0, 1, 2, 150, 10, true},
    {"any three loses on 2", Spot::any_three, 0, 0, 1, 1, -10, 10, true},
    {"box cars wins", Spot::box_cars, 0, 0, 6, 6, 300, 10, true},
    {"box cars loses on 11", Spot::box_cars, 0, 0, 5, 6, -10, 10, true},
    {"snake eyes wins", Spot::snake_eyes, 0, 0, 1, 1, 300, 10, true},
    {"snake eyes loses on 3", Spot::snake_eyes, 0, 0, 1, 2, -10, 10, true},
    // Big 6 / Big 8: even money, decided bets come down.
    {"big six wins", Spot::big_six, 0, 0, 1, 5, 10, 10, false},
    {"big six loses", Spot::big_six, 0, 0, 1, 6, -10, 10, false},
    {"big six waits", Spot::big_six, 0, 0, 2, 6, 0, 0, true},
    {"big eight wins", Spot::big_eight, 0, 0, 2, 6, 10, 10, false},
    {"big eight loses", Spot::big_eight, 0, 0, 2, 5, -10, 10, false},
    {"big eight waits", Spot::big_eight, 0, 0, 3, 3, 0, 0, true},
    // Hardways: the hard way wins, the easy way and 7 lose, all come down.
    {"hard four", Spot::hard_four, 0, 0, 2, 2, 80, 10, false},
    {"easy four", Spot::hard_four, 0, 0, 1, 3, -10, 10, false},
    {"four against 7", Spot::hard_four, 0, 0, 1, 6, -10, 10, false},
    {"four waits", Spot::hard_four, 0, 0, 2, 3, 0, 0, true},
    {"hard ten", Spot::hard_ten, 0, 0, 5, 5, 80, 10, false},
    {"easy ten", Spot::hard_ten, 0, 0, 4, 6, -10, 10, false},
    {"ten against 7", Spot::hard_ten, 0, 0, 5, 2, -10, 10, false},
    {"hard six", Spot::hard_six, 0, 0, 3, 3, 100, 10, false},
    {"easy six", Spot::hard_six, 0, 0, 2, 4, -10, 10, false},
    {"six against 7", Spot::hard_six, 0, 0, 4, 3, -10, 10, false},
    {"hard eight", Spot::hard_eight, 0, 0, 4, 4, 100, 10, false},
    {"easy eight", Spot::hard_eight, 0, 0, 2, 6, -10, 10, false},
    {"eight against 7", Spot::hard_eight, 0, 0, 6, 1, -10, 10, false},
    {"eight waits", Spot::hard_eight, 0, 0, 4, 5, 0, 0, true},
    // Place bets: paid less 5% on their number and stay (unless it is the point made); a 7 takes
    // the stake without commission and brings them down.
    {"place 4 wins", Spot::place4, 5, 0, 1, 3, 19.5f, 10, true},
    {"place 5 wins", Spot::place5, 4, 0, 1, 4, 14.5f, 10, true},
    {"place 6 wins", Spot::place6, 0, 0, 2, 4, 11.5f, 10, true},
    {"place 8 wins", Spot::place8, 0, 0, 2, 6, 11.5f, 10, true},
    {"place 9 wins", Spot::place9, 0, 0, 4, 5, 14.5f, 10, true},
    {"place 10 wins", Spot::place10, 0, 0, 4, 6, 19.5f, 10, true},
    {"place 4 on come-out 7", Spot::place4, 0, 0, 3, 4, -10, 10, false},
    {"place 10 on seven-out", Spot::place10, 6, 0, 3, 4, -10, 10, false},
    {"place 6 on other number", Spot::place6, 0, 0, 4, 4, 0, 0, true},
    {"place 6 on its point made", Spot::place6, 6, 0, 1, 5, 11.5f, 10, false},
    {"place 8 while 6 is made", Spot::place8, 6, 0, 1, 5, 0, 0, true},
    // Lay bets: a 7 pays half less 5% and they stay; their number takes stake and commission.
    {"lay 4 on 7", Spot::lay4, 0, 0, 3, 4, 4.5f, 10, true},
    {"lay 4 loses", Spot::lay4, 0, 0, 1, 3, -10.5f, 10, false},
    {"lay 5 loses", Spot::lay5, 0, 0, 1, 4, -10.5f, 10, false},
    {"lay 6 loses", Spot::lay6, 6, 0, 3, 3, -10.5f, 10, false},
    {"lay 8 on seven-out", Spot::lay8, 6, 0, 5, 2, 4.5f, 10, true},
    {"lay 9 loses", Spot::lay9, 0, 0, 3, 6, -10.5f, 10, false},
    {"lay 10 loses", Spot::lay10, 0, 0, 4, 6, -10.5f, 10, false},
    {"lay 10 other number", Spot::lay10, 0, 0, 4, 5, 0, 0, true},
    // Come bets (made while a point is on): the first roll decides or gives the come point.
    {"come first roll 11", Spot::come, 6, 0, 5, 6, 10, 10, false},
    {"come first roll seven-out", Spot::come, 6, 0, 3, 4, 10, 10, false},
    {"come first roll 2", Spot::come, 6, 0, 1, 1, -10, 10, false},
    {"come first roll 3", Spot::come, 6, 0, 1, 2, -10, 10, false},
    {"come first roll 12", Spot::come, 6, 0, 6, 6, -10, 10, false},
    {"come travels to 5", Spot::come, 6, 0, 2, 3, 0, 0, true},
    {"come travels on the point made", Spot::come, 6, 0, 2, 4, 0, 0, true},
    {"come point 5 made", Spot::come, 6, 5, 1, 4, 10, 10, false},
    {"come point 5 sevens out", Spot::come, 6, 5, 1, 6, -10, 10, false},
    {"come point 5 waits on 8", Spot::come, 6, 5, 4, 4, 0, 0, true},
    {"come point 5 waits on 11", Spot::come, 6, 5, 5, 6, 0, 0, true},
    {"come point 5 waits on the point made", Spot::come, 6, 5, 3, 3, 0, 0, true},
    {"don't come first roll 11", Spot::dont_come, 6, 0, 5, 6, -10, 10, false},
    {"don't come first roll seven-out", Spot::dont_come, 6, 0, 3, 4, -10, 10, false},
    {"don't come first roll 2", Spot::dont_come, 6, 0, 1, 1, 10, 10, false},
    {"don't come first roll 3", Spot::dont_come, 6, 0, 1, 2, 10, 10, false},
    {"don't come first roll 12 wins", Spot::dont_come, 6, 0, 6, 6, 10, 10, false},
    {"don't come travels to 9", Spot::dont_come, 6, 0, 4, 5, 0, 0, true},
    {"don't come point 9 made", Spot::dont_come, 6, 9, 3, 6, -10, 10, false},
    {"don't come point 9 sevens out", Spot::dont_come, 6, 9, 2, 5, 10, 10, false},
    {"don't come point 9 waits", Spot::dont_come, 6, 9, 2, 2, 0, 0, true},
};

class SettlementTable : public Table, public ::testing::WithParamInterface<Case> {};

TEST_P(SettlementTable, MovesBankHouseAndTotals) {
  const Case& c = GetParam();
  if (c.point != 0) set_point(game, c.point);
  put_bet(game, 3, c.spot, 10);
  if (c.come_point != 0) {
    set_point(game, c.come_point);  // the bet's own come-out roll
    ASSERT_EQ(game.players[3].come_point, c.come_point);
    ASSERT_EQ(game.players[3].bank, 0);
  }
  const Single bank = game.players[3].bank;
  const Single today = game.house_pl_today;
  const Double profit = game.house_profit_to_date;
  const Double total = game.total_bet_to_date;

  const RollOutcome out = play_roll(game, c.die1, c.die2);

  const PlayerRecord& r = game.players[3];
  EXPECT_EQ(r.bank - bank, c.net);
  EXPECT_EQ(today - game.house_pl_today, c.net);
  EXPECT_EQ(profit - game.house_profit_to_date, Double(c.net));
  EXPECT_EQ(game.total_bet_to_date - total, Double(c.counted));
  if (c.stays) {
    EXPECT_EQ(r.bet_code, c.spot);
    EXPECT_EQ(r.bet_amount, 10);
  } else {
    EXPECT_EQ(r.bet_code, Spot::taken_down);
    EXPECT_EQ(r.bet_amount, 0);
    EXPECT_EQ(r.box_number, 0);
    EXPECT_EQ(r.come_roll, 0);
    EXPECT_EQ(r.come_point, 0);
    EXPECT_FALSE(r.hardway_flag);
  }
  for (int p = 1; p <= kPlayers; ++p)
    if (p != 3) {
      EXPECT_EQ(game.players[p].bank, 0) << "player " << p;
      EXPECT_EQ(out.players[p].step_count, 0) << "player " << p;
    }

  // The outcome tells the same story.
  const PlayerOutcome& o = out.players[3];
  EXPECT_EQ(o.spot, c.spot);
  EXPECT_EQ(o.stake, 10);
  EXPECT_EQ(o.bank_before, bank);
  EXPECT_EQ(o.bank_after, r.bank);
  EXPECT_EQ(replay_bank(o), r.bank);
  EXPECT_EQ(o.taken_down, !c.stays);
  EXPECT_EQ(o.step_count > 0, c.counted > 0 || c.net != 0);
  EXPECT_EQ(out.die1, c.die1);
  EXPECT_EQ(out.die2, c.die2);
  EXPECT_EQ(out.total, c.die1 + c.die2);
  EXPECT_EQ(out.house_pl_today, game.house_pl_today);
  EXPECT_EQ(out.house_profit_to_date, game.house_profit_to_date);
  EXPECT_EQ(out.total_bet_to_date, game.total_bet_to_date);
}

INSTANTIATE_TEST_SUITE_P(EveryOutcome, SettlementTable, ::testing::ValuesIn(kCases),
                         [](const auto& row) {
                           std::string name = row.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The 5% belongs to the box bet it is worked out for: bets settled after it in the same roll, and
// the next roll's one-roll charge, pay none.
TEST_F(Table, CommissionStaysWithTheBoxBet) {
  set_point(game, 6);
  put_bet(game, 1, Spot::lay4, 10);       // wins on the 7, less 0.5
  put_bet(game, 2, Spot::come, 10);       // on its first roll: wins on the 7
  put_bet(game, 3, Spot::any_seven, 10);
  const RollOutcome out = play_roll(game, 3, 4);
  EXPECT_EQ(game.players[1].bank, 4.5f);
  EXPECT_EQ(game.players[2].bank, 10);
  EXPECT_EQ(game.players[3].bank, 50);
  ASSERT_EQ(out.players[1].step_count, 1);
  EXPECT_EQ(out.players[1].steps[0].commission, 0.5f);
  for (int p = 2; p <= 3; ++p)
    for (int i = 0; i < out.players[p].step_count; ++i)
      EXPECT_EQ(out.players[p].steps[static_cast<std::size_t>(i)].commission, 0) << p << " " << i;

  const RollOutcome next = play_roll(game, 2, 2);  // the lay 4 loses: stake and commission
  EXPECT_EQ(game.players[1].bank, 4.5f - 10.5f);
  EXPECT_EQ(game.players[3].bank, 40);
  ASSERT_EQ(next.players[3].step_count, 1);
  EXPECT_EQ(next.players[3].steps[0].kind, MoneyKind::collected);
  EXPECT_EQ(next.players[3].steps[0].commission, 0);
}

TEST_F(Table, OneRollBetIsChargedAgainEveryRoll) {
  put_bet(game, 1, Spot::any_seven, 10);
  play_roll(game, 3, 4);  // +50
  play_roll(game, 2, 2);  // -10
  play_roll(game, 1, 6);  // +50
  EXPECT_EQ(game.players[1].bank, 90);
  EXPECT_EQ(game.total_bet_to_date, Double(30));
  EXPECT_EQ(game.players[1].bet_code, Spot::any_seven);
}

TEST_F(Table, PlaceBetsWithOddStakesRoundOncePerStep) {
  // 7 on the 6: 7 x 1.2 = 8.4 less 0.35 commission, each step rounded to single precision.
  put_bet(game, 1, Spot::place6, 7);
  put_bet(game, 2, Spot::lay5, 33);  // against a 7: 16.5 less 1.65
  play_roll(game, 2, 4);
  play_roll(game, 3, 4);
  const Single commission6 = Single(7) * 0.05f;
  const Single win6 = Single(7) * 1.2f - commission6;
  const Single commission5 = Single(33) * 0.05f;
  const Single win5 = Single(33) * 0.5f - commission5;
  EXPECT_EQ(game.players[1].bank, win6 - Single(7));
  EXPECT_EQ(game.players[2].bank, win5);
  EXPECT_FLOAT_EQ(game.players[1].bank, 1.05f);
}

TEST_F(Table, ManyPlayersOneRollEachOwnOutcome) {
  put_bet(game, 1, Spot::pass_line, 10);  // +10
  put_bet(game, 2, Spot::dont_pass, 10);  // -10
  put_bet(game, 3, Spot::any_seven, 10);  // +50
  put_bet(game, 4, Spot::field, 10);      // -10
  put_bet(game, 5, Spot::place4, 10);     // -10, down
  put_bet(game, 6, Spot::lay4, 10);       // +4.5
  put_bet(game, 7, Spot::hard_six, 10);   // -10, down
  play_roll(game, 3, 4);
  const Single expected[] = {0, 10, -10, 50, -10, -10, 4.5f, -10, 0};
  Single banks = 0;
  for (int p = 1; p <= kPlayers; ++p) {
    EXPECT_EQ(game.players[p].bank, expected[p]) << "player " << p;
    banks += game.players[p].bank;
  }
  EXPECT_EQ(game.house_pl_today, -banks);
  EXPECT_EQ(game.total_bet_to_date, Double(70));
}

// --- Faults mended: no money moves for a bet that is not on the table. ---

TEST_F(Table, BoxNumberLeftBehindMovesNoMoney) {
  // A place bet on 6 whose fields were left behind when the stake moved to the field.
  put_bet(game, 1, Spot::field, 10);
  game.players[1].box_number = 6;
  game.players[2].box_number = -4;  // no bet at all
  play_roll(game, 2, 4);            // field loses only; no place payment
  EXPECT_EQ(game.players[1].bank, -10);
  EXPECT_EQ(game.players[2].bank, 0);
  EXPECT_EQ(game.players[1].box_number, 0);
  EXPECT_EQ(game.players[2].box_number, 0);
  play_roll(game, 3, 3);            // point 6 made: nothing is taken down from the field
  EXPECT_EQ(game.players[1].bet_code, Spot::field);
  EXPECT_EQ(game.total_bet_to_date, Double(20));
}

TEST_F(Table, BetCodeThatIsNoSpotMovesNoMoney) {
  // A stake beside a code no spot has (a bet taken down, a code past the last spot): no one-roll
  // charge, no field, no payment on a roll a spot near it would win; the bet stays as it was.
  // (A fractional code in a file loads as no bet: see the statistics file's tests.)
  struct CodeCase {
    Spot code;
    int die1, die2;
  };
  const CodeCase cases[] = {
      {Spot::taken_down, 3, 4}, {Spot{30}, 6, 6}, {Spot{-20}, 5, 6}, {Spot::none, 3, 3}};
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(number(c.code));
    CrapsGame g;
    g.players[1].bet_amount = 10;
    g.players[1].bet_code = c.code;
    const RollOutcome out = play_roll(g, c.die1, c.die2);
    EXPECT_EQ(out.players[1].spot, Spot::none);
    EXPECT_EQ(out.players[1].step_count, 0);
    EXPECT_EQ(g.players[1].bank, 0);
    EXPECT_EQ(g.house_pl_today, 0);
    EXPECT_EQ(g.total_bet_to_date, Double(0));
    EXPECT_EQ(g.players[1].bet_code, c.code);
  }
}

TEST_F(Table, TravelledComeBetKeepsItsPointAcrossComeOutCraps) {
  set_point(game, 6);                     // shooter roll 1
  put_bet(game, 1, Spot::come, 10);       // come_roll 2
  put_bet(game, 2, Spot::dont_come, 10);
  play_roll(game, 2, 3);                // roll 2: both travel to 5
  play_roll(game, 3, 3);                // roll 3: point 6 made
  play_roll(game, 1, 1);                // come-out craps: shooter_rolls back to 0
  ASSERT_EQ(game.shooter_rolls, 0);
  play_roll(game, 2, 2);                // new shooter roll 1: point 4
  play_roll(game, 4, 4);                // roll 2 overwrites the bets' entry with 8
  EXPECT_EQ(game.players[1].bet_code, Spot::come) << "an 8 is no decision for a come point of 5";
  EXPECT_EQ(game.players[2].bet_code, Spot::dont_come);
  EXPECT_EQ(game.players[1].bank, 0);
  play_roll(game, 1, 4);                // the come point 5
  EXPECT_EQ(game.players[1].bank, 10);
  EXPECT_EQ(game.players[2].bank, -10);
  EXPECT_EQ(game.players[1].bet_code, Spot::taken_down);
  EXPECT_EQ(game.players[2].bet_code, Spot::taken_down);
}

// Two travelled come bets whose own history entries a later shooter has overwritten, and a don't
// come waiting for its first roll.
void come_bets_past_their_entries(CrapsGame& game) {
  set_point(game, 6);
  put_bet(game, 1, Spot::come, 10);
  play_roll(game, 2, 3);  // travels to 5 at shooter roll 2
  put_bet(game, 2, Spot::come, 10);
  play_roll(game, 4, 6);  // player 2 travels to 10 at roll 3
  play_roll(game, 3, 3);  // point made
  play_roll(game, 6, 6);  // come-out craps
  play_roll(game, 4, 5);  // new shooter: point 9, entry 1
  play_roll(game, 4, 4);  // entry 2 now 8: player 1's entry is gone
  play_roll(game, 3, 3);  // entry 3 now 6: player 2's entry is gone
  put_bet(game, 3, Spot::dont_come, 10);  // a don't come waiting for its first roll
  game.scores_saved = true;
}

TEST_F(Table, ComePointsSurviveTheStatisticsFile) {
  const auto dir = std::filesystem::temp_directory_path() / "felt-come-points";
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  come_bets_past_their_entries(game);
  save_state(game, con);

  CrapsGame loaded;
  load_state(loaded, con);
  std::filesystem::current_path(old);
  EXPECT_EQ(loaded.players[1].come_point, 5);
  EXPECT_EQ(loaded.players[2].come_point, 10);
  EXPECT_EQ(loaded.players[3].come_point, 0);
  EXPECT_EQ(loaded.players[3].come_roll, loaded.shooter_rolls + 1);
  EXPECT_GT(loaded.players[1].come_roll, loaded.shooter_rolls);
  EXPECT_GT(loaded.players[2].come_roll, loaded.shooter_rolls);

  play_roll(loaded, 5, 5);  // 10: player 2 wins, player 3's don't come travels to 10
  EXPECT_EQ(loaded.players[2].bank, 10);
  EXPECT_EQ(loaded.players[1].bet_code, Spot::come);
  EXPECT_EQ(loaded.players[3].come_point, 10);
  play_roll(loaded, 2, 3);  // 5: player 1 wins
  EXPECT_EQ(loaded.players[1].bank, 10);
  std::filesystem::remove_all(dir);
}

// Saving writes the come points into the file's history, not into the game being played.
TEST_F(Table, SavingLeavesTheGameAsItWas) {
  const auto dir = std::filesystem::temp_directory_path() / "felt-save-leaves-game";
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);

  come_bets_past_their_entries(game);
  const CrapsGame before = game;
  save_state(game, con);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);

  EXPECT_EQ(game.roll_history, before.roll_history);
  for (int p = 1; p <= kPlayers; ++p) {
    EXPECT_EQ(record_fields(game.players[p]), record_fields(before.players[p])) << "player " << p;
    EXPECT_EQ(game.players[p].come_point, before.players[p].come_point) << "player " << p;
  }
}

// --- The cut of the to-date totals at the third decimal. ---

TEST_F(Table, TotalsCarryAtMostThreeDecimals) {
  game.house_profit_to_date = Double::from_long_double(19.49999L);
  game.total_bet_to_date = Double::from_long_double(0.05000001192092896L);
  play_roll(game, 2, 2);  // nothing on the table
  EXPECT_EQ(game.house_profit_to_date, text_to_double("19.499"));
  EXPECT_EQ(game.total_bet_to_date, text_to_double(".05"));
}

// --- Money check over many seeded rolls. ---

TEST_F(Table, EveryDollarLostIsWonByTheOtherSide) {
  std::mt19937 rng(20261217);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int n = 0; n < 20000; ++n) {
    // Each player may change a bet that is not locked, onto a spot open now.
    for (int p = 1; p <= kPlayers; ++p) {
      const PlayerRecord& r = game.players[p];
      const Spot held = r.bet_code;
      const bool on_table = is_spot(held);
      const bool locked = (on_table && is_hardway_spot(held)) || is_come_spot(held) ||
                          (game.point > 0 && is_line_spot(held));
      if (locked || (on_table && pick(4) != 0)) continue;
      Spot spot{1 + pick(kSpots)};
      if (is_come_spot(spot) && game.point == 0) spot = Spot::field;
      if (is_line_spot(spot) && game.point != 0) spot = Spot::big_six;
      const Single amount = static_cast<Single>(1 + pick(house_limit(spot)));
      put_bet(game, p, spot, amount);
      // Stale fields of another kind must never be settled.
      if (pick(3) == 0 && !is_box_spot(spot)) game.players[p].box_number = spot_box_value[2 + pick(6)];
    }
    std::array<Single, kPlayers + 1> bank{}, stake{};
    for (int p = 1; p <= kPlayers; ++p) {
      bank[p] = game.players[p].bank;
      stake[p] = game.players[p].bet_amount;
    }
    const Double total = game.total_bet_to_date;
    const Double profit = game.house_profit_to_date;
    const Single today = game.house_pl_today;

    const RollOutcome out = play_roll(game, 1 + pick(6), 1 + pick(6));

    // The outcome rebuilds every bank and holds the house figures.
    for (int p = 1; p <= kPlayers; ++p) {
      ASSERT_EQ(out.players[p].bank_before, bank[p]) << "roll " << n << " player " << p;
      ASSERT_EQ(replay_bank(out.players[p]), game.players[p].bank) << "roll " << n << " player " << p;
      ASSERT_EQ(out.players[p].bank_after, game.players[p].bank) << "roll " << n << " player " << p;
    }
    ASSERT_EQ(out.house_pl_today, game.house_pl_today) << "roll " << n;
    ASSERT_TRUE(out.house_profit_to_date == game.house_profit_to_date) << "roll " << n;
    ASSERT_TRUE(out.total_bet_to_date == game.total_bet_to_date) << "roll " << n;

    double bank_change = 0;
    Double decided = Double(0);
    for (int p = 1; p <= kPlayers; ++p) {
      const Single change = game.players[p].bank - bank[p];
      bank_change += change;
      if (change != 0) decided += Double(stake[p]);
    }
    // Single-precision banks round at their own magnitude; the to-date profit is also cut.
    double magnitude = std::fabs(today);
    for (int p = 1; p <= kPlayers; ++p) magnitude += std::fabs(bank[p]);
    const double tolerance = 0.002 + 1e-6 * magnitude;
    const double house_change = static_cast<double>((profit - game.house_profit_to_date).value());
    ASSERT_NEAR(bank_change, house_change, tolerance) << "roll " << n;
    ASSERT_NEAR(today - game.house_pl_today, bank_change, tolerance) << "roll " << n;
    ASSERT_EQ(game.total_bet_to_date - total, decided) << "roll " << n;
  }
}

}  // namespace
}  // namespace felt::craps::test
