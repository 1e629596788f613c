// The card lines: every field in its columns, the winner's face, and banks too wide for their five
// places, which show the overflow mark instead of stopping the game.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

using CardLines = KenoTest;

TEST_F(CardLines, FieldsAndWidths) {
  struct Case {
    const char* what;
    int bet, spots, hits, win, bank;
    std::string line;  // 26 columns from the card's column, its closing bar included
  };
  const Case cases[] = {
      {"an empty card", 0, 0, 0, 0, 0, "Card J $  0   0   0     0\xba"},
      {"a winner", 20, 15, 10, 1, 123, "Card J $ 20  15  10\x01  123\xba"},
      {"a loser", 1, 4, 0, 0, -9999, "Card J $  1   4   0 -9999\xba"},
      {"past 16 bits, still five places", 2, 8, 8, 25000, 40000, "Card J $  2   8   8\x01" "40000\xba"},
      // Too wide: the mark and the whole number, running on past the line's own columns (the
      // next card's line, drawn after it, covers the rest).
      {"a loss of five digits", 20, 0, 0, 0, -10000, "Card J $ 20   0   0 %-1000"},
      {"six digits", 2, 8, 8, 25000, 100000, "Card J $  2   8   8\x01%10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Card& card = game.cards[10];
    card.bet_amount = static_cast<Int16>(c.bet);
    card.spot_count = static_cast<Int16>(c.spots);
    card.hits = static_cast<Int16>(c.hits);
    card.last_win = static_cast<Int16>(c.win);
    card.bank = c.bank;
    draw_cards(game, con);
    EXPECT_EQ(row(card_row(10), card_column(10), static_cast<int>(c.line.size())), c.line);
    EXPECT_EQ(attr(card_row(10), card_column(10)), 0x0F);
  }
}

TEST_F(CardLines, FrameAndBars) {
  draw_cards(game, con);
  for (int r = 20; r <= 24; ++r) {
    for (int column : {1, 27, 53, 79}) {
      EXPECT_EQ(row(r, column, 1), "\xba") << r << "," << column;
      EXPECT_EQ(attr(r, column), 0x70) << r << "," << column;
    }
  }
  for (int r : {19, 25}) {
    EXPECT_EQ(row(r, 1, 79), std::string(79, ' '));
    EXPECT_EQ(attr(r, 79), 0x70);
    EXPECT_NE(attr(r, 80), 0x70) << "column 80 of the bars stays untouched";
  }
  EXPECT_EQ(con.screen().foreground(), 15);
  EXPECT_EQ(con.screen().background(), 0);
  // One 67 Hz tick per card line.
  EXPECT_EQ(tones_of(67), 15);
}

}  // namespace
}  // namespace felt::keno::test
