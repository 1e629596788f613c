// What a card is paid, and how collecting and paying move the banks and the house totals.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

TEST(PayoutTable, CardPayoutByCase) {
  struct Case {
    int spots, hits, bet, paid;
  };
  const Case cases[] = {
      // a stake and its return
      {1, 1, 5, 15},      // one spot caught at 5 dollars: a gain of 10
      {6, 3, 7, 7},       // six spots, three hits: exactly the stake back
      {6, 2, 7, 0},       // ... two hits: nothing
      {4, 2, 20, 20},
      // the cap, worked out on the full product
      {8, 8, 1, 18000},
      {8, 8, 2, 25000},   // 36000 capped
      {15, 15, 20, 25000},
      {10, 10, 1, 19000},
      {10, 10, 2, 25000},
      {12, 12, 1, 25000},
      // irregular row: six hits pay 3 on fourteen spots, 2 on thirteen and fifteen
      {13, 6, 1, 2},
      {14, 6, 1, 3},
      {15, 6, 1, 2},
      // nothing marked, nothing caught, nothing bet
      {0, 0, 20, 0},
      {0, 3, 20, 0},      // hits cannot pay a card without spots
      {5, 0, 20, 0},
      {5, 5, 0, 0},       // spots without a bet
      // more hits than spots cannot happen; the table pays 0 there
      {1, 2, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(card_payout(c.spots, c.hits, c.bet), c.paid)
        << "spots " << c.spots << " hits " << c.hits << " bet " << c.bet;
  }
}

TEST(PayoutTable, EveryRowPaysOnlyUpToItsSpotCount) {
  for (int spots = 1; spots <= kSlots; ++spots) {
    EXPECT_GT(payout_multiple(spots, spots), 0) << spots << " of " << spots;
    for (int hits = spots + 1; hits <= kSlots; ++hits) {
      EXPECT_EQ(payout_multiple(spots, hits), 0) << "spots " << spots << " hits " << hits;
    }
  }
}

TEST(PayoutTable, RowsAsPrintedOnTheTable) {
  // Full rows of the house's table, spots 1 to 15 by hits 1 to 15.
  const int rows[15][15] = {
      {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 1, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 1, 4, 113, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 1, 9, 820, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 1, 3, 90, 1800, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 1, 20, 410, 8100, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 9, 90, 1650, 18000, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 3, 45, 335, 4700, 18500, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 2, 20, 142, 1000, 4500, 19000, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 10, 75, 380, 2000, 12500, 19500, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 6, 28, 200, 850, 2400, 13000, 25000, 0, 0, 0},
      {0, 0, 0, 0, 0, 2, 16, 78, 700, 3600, 9000, 25000, 25000, 0, 0},
      {0, 0, 0, 0, 0, 3, 8, 32, 300, 800, 2500, 12000, 25000, 25000, 0},
      {0, 0, 0, 0, 0, 2, 8, 21, 75, 240, 2400, 8000, 25000, 25000, 25000},
  };
  for (int s = 1; s <= 15; ++s) {
    for (int h = 1; h <= 15; ++h) {
      EXPECT_EQ(payout_multiple(s, h), rows[s - 1][h - 1]) << "spots " << s << " hits " << h;
    }
  }
}

TEST(Settlement, MoneyMovesBetweenCardsAndHouse) {
  KenoGame game;
  game.cards[1].bet_amount = 5;  // one spot, caught
  game.cards[1].spot_count = 1;
  game.cards[1].spots[1] = 7;
  game.cards[2].bet_amount = 3;  // a bet without spots loses it
  game.cards[3].spot_count = 2;  // spots without a bet
  game.cards[3].spots[1] = 7;
  game.cards[3].spots[2] = 8;
  game.cards[4].bet_amount = 2;  // eight of eight, capped
  game.cards[4].spot_count = 8;

  collect_bets(game);
  game.cards[1].hits = 1;
  game.cards[3].hits = 2;
  game.cards[4].hits = 8;
  pay_cards(game);

  EXPECT_EQ(game.cards[1].last_win, 15);
  EXPECT_EQ(game.cards[1].bank, Double(10));
  EXPECT_EQ(game.cards[2].last_win, 0);
  EXPECT_EQ(game.cards[2].bank, Double(-3));
  EXPECT_EQ(game.cards[3].last_win, 0);
  EXPECT_EQ(game.cards[3].bank, Double(0));
  EXPECT_EQ(game.cards[4].last_win, 25000);
  EXPECT_EQ(game.cards[4].bank, Double(24998));

  EXPECT_EQ(game.total_bet_to_date, Double(10));
  EXPECT_EQ(game.games_today, Double(1));
  EXPECT_EQ(game.games_to_date, Double(1));
  // Every dollar the cards win the house loses.
  const Double cards_total = game.cards[1].bank + game.cards[2].bank + game.cards[4].bank;
  EXPECT_EQ(game.house_pl_today, -cards_total);
  EXPECT_EQ(game.house_profit_to_date, -cards_total);
}

TEST(Settlement, BanksAndTheDayGoPastSixteenBits) {
  // Fifteen cards at 20 dollars, no spots: 300 dollars a game to the house. After 110 games the
  // day is past 32767, and two capped wins put a card past it too; nothing may be lost.
  KenoGame game;
  for (int c = 1; c <= kCards; ++c) game.cards[c].bet_amount = 20;
  for (int g = 0; g < 110; ++g) {
    collect_bets(game);
    pay_cards(game);
  }
  EXPECT_EQ(game.house_pl_today, Double(33000));
  EXPECT_EQ(game.cards[1].bank, Double(-2200));

  game.cards[2].spot_count = 8;
  for (int g = 0; g < 2; ++g) {
    collect_bets(game);
    game.cards[2].hits = 8;
    pay_cards(game);
  }
  EXPECT_EQ(game.cards[2].bank, Double(-2200 - 40 + 50000));
  EXPECT_EQ(game.house_pl_today, Double(33000 + 600 - 50000));
  EXPECT_EQ(game.games_today, Double(112));
}

}  // namespace
}  // namespace felt::keno::test
