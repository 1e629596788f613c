// One game: the seed from the clock, twenty different numbers in draw order as the generator's
// rule gives them, hits counted on every card, payouts and the house totals, the outcome that
// play_draw returns and play_game shows, and the board.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

using Draw = KenoTest;

// The state a start at this clock time seeds: bits 8 to 23 = 100 x seconds + minutes.
std::uint32_t seeded_state(int seed) { return 5u + 256u * static_cast<std::uint32_t>(seed); }

TEST_F(Draw, TheClockSeedsAKnownDraw) {
  struct Case {
    LocalTime clock;
    int seed;
  };
  const Case cases[] = {
      {{12, 34, 56, 0}, 5634},
      {{7, 8, 9, 60}, 1008},   // the hundredths round the seconds up
      {{23, 59, 59, 50}, 0},   // ... carrying through to midnight
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    HeadlessBackend b;
    b.set_local_time(c.clock);
    Console console(b, Pacing{0.0});
    KenoGame g;
    write_dat(header_file(0, 0, 0, 0, 0, 0));
    start_up(g, console);
    EXPECT_EQ(console.random().state(), seeded_state(c.seed));
    play_game(g, console);
    const std::vector<int> want = expected_draw(seeded_state(c.seed));
    for (int i = 1; i <= kDrawn; ++i) EXPECT_EQ(g.last_draw[i], want[i - 1]) << "draw " << i;
  }
}

TEST_F(Draw, TwentyDifferentNumbersGameAfterGame) {
  start();
  for (int game_no = 0; game_no < 50; ++game_no) {
    const std::uint32_t before = con.random().state();
    play_game(game, con);
    const std::vector<int> want = expected_draw(before);
    std::vector<int> got(game.last_draw.begin() + 1, game.last_draw.end());
    ASSERT_EQ(got, want) << "game " << game_no + 1;
    std::vector<bool> seen(81, false);
    for (int n : got) {
      ASSERT_GE(n, 1);
      ASSERT_LE(n, 80);
      ASSERT_FALSE(seen[n]) << n << " drawn twice";
      seen[n] = true;
    }
    int flagged = 0;
    for (int n = 1; n <= 80; ++n) flagged += game.drawn_flags[n] ? 1 : 0;
    EXPECT_EQ(flagged, 20);
  }
}

TEST_F(Draw, NumbersAreWorkedOutInSinglePrecision) {
  // x = 4404019 gives 80x/2^24 = 20.99999905 exactly, which single precision rounds to 21: the
  // number drawn is 22 where exact arithmetic would give 21.
  const std::uint32_t before = 3324208;
  ASSERT_EQ(next_state(before), 4404019u);
  con.random().set_state(before);
  EXPECT_EQ(draw_number(con.random()), 22);
  // The extremes of the unit interval.
  con.random().set_state(0);
  for (std::uint32_t x = 0; x < 4; ++x) {
    const std::uint32_t s = con.random().state();
    EXPECT_EQ(draw_number(con.random()), number_from_state(next_state(s)));
  }
}

TEST_F(Draw, HitsArePaidAndTheMoneyBalances) {
  start();
  const std::vector<int> will_draw = expected_draw(con.random().state());
  const std::vector<int> not_drawn = [&] {
    std::vector<int> out;
    for (int n = 1; n <= 80; ++n) {
      if (std::find(will_draw.begin(), will_draw.end(), n) == will_draw.end()) out.push_back(n);
    }
    return out;
  }();
  const auto give = [&](int c, int bet, std::vector<int> spots) {
    Card& card = game.cards[c];
    card.bet_amount = static_cast<Int16>(bet);
    card.spot_count = static_cast<Int16>(spots.size());
    for (std::size_t s = 0; s < spots.size(); ++s) card.spots[s + 1] = static_cast<Int16>(spots[s]);
  };
  give(1, 5, {will_draw[4]});                                         // 1 of 1: 15
  give(2, 7, {will_draw[0], will_draw[19], not_drawn[0], not_drawn[1], not_drawn[2],
              not_drawn[3]});                                         // 2 of 6: 0
  give(3, 7, {will_draw[1], will_draw[2], will_draw[3], not_drawn[0], not_drawn[1],
              not_drawn[2]});                                         // 3 of 6: the stake
  give(4, 2, std::vector<int>(will_draw.begin() + 5, will_draw.begin() + 13));  // 8 of 8: cap
  give(5, 20, {});                                                    // a bet without spots
  give(6, 0, {will_draw[4], will_draw[5]});                           // spots without a bet
  game.cards[7].bank = 100;
  game.cards[7].last_win = 99;  // the last game's result goes when the next game starts

  play_game(game, con);

  struct Want {
    int card, hits, win, bank;
  };
  const Want wants[] = {
      {1, 1, 15, 10}, {2, 2, 0, -7}, {3, 3, 7, 0}, {4, 8, 25000, 24998},
      {5, 0, 0, -20}, {6, 2, 0, 0},  {7, 0, 0, 100},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE("card " + std::to_string(w.card));
    EXPECT_EQ(game.cards[w.card].hits, w.hits);
    EXPECT_EQ(game.cards[w.card].last_win, w.win);
    EXPECT_EQ(game.cards[w.card].bank, Double(w.bank));
  }
  EXPECT_EQ(game.total_bet_to_date, Double(5 + 7 + 7 + 2 + 20));
  const Double won_by_cards = Double(10 - 7 + 0 + 24998 - 20);
  EXPECT_EQ(game.house_pl_today, -won_by_cards);
  EXPECT_EQ(game.house_profit_to_date, -won_by_cards);
  EXPECT_EQ(game.games_today, Double(1));
  EXPECT_EQ(game.games_to_date, Double(1));

  // The card lines after the game: hit counts, the winners' faces, the banks.
  EXPECT_EQ(row(20, 2, 26), "Card A $  5   1   1\x01   10\xba");
  EXPECT_EQ(row(23, 2, 26), "Card D $  2   8   8\x01" "24998\xba");
  EXPECT_EQ(row(24, 2, 26), "Card E $ 20   0   0   -20\xba");
  // A hit flashes a 660 Hz tone; a winner's face sounds one more each time the lines are drawn:
  // card G's old win when the table is redrawn at the start, the three winners at the end.
  EXPECT_EQ(tones_of(660), (1 + 2 + 3 + 8 + 2) + 1 + 3);
}

TEST_F(Draw, TheBoardShowsTheDrawnFormAndTheGameNumber) {
  start(header_file(0, 0, 0, 0, 998, 0));
  play_game(game, con);
  for (int i = 1; i <= kDrawn; ++i) {
    const int n = game.last_draw[i];
    const std::string label = number_label(n);
    EXPECT_EQ(row(board_row(n), board_column(n), 5), "[\x10" + label.substr(1) + "]") << n;
    EXPECT_EQ(attr(board_row(n), board_column(n)), 0x02) << n;
  }
  EXPECT_EQ(row(17, 35, 13), " GAME # 999  ");
  // The divider is drawn again in bright white.
  EXPECT_EQ(row(8, 6, 2), "\x11\xc4");
  EXPECT_EQ(attr(8, 6), 0x0F);

  // Past 999 the number no longer fits its three places.
  play_game(game, con);
  EXPECT_EQ(row(17, 35, 14), " GAME # %1000 ");
}

TEST_F(Draw, AGameWithoutBetsIsStillCounted) {
  start(header_file(0, 0, 0, 0, 5, 0));
  backend.script(key::kSpace);
  run_until_script_ends();
  EXPECT_EQ(game.games_today, Double(1));
  EXPECT_EQ(game.games_to_date, Double(6));
  EXPECT_EQ(game.total_bet_to_date, Double(0));
  EXPECT_NE(game.last_draw[1], 0);
  // Back at the betting wait.
  EXPECT_EQ(row(17, 29, 24), " YOU MAY NOW PLACE BETS ");
}

// The numbers 1..20 in draw order, as the core takes them.
DrawnNumbers first_twenty() {
  DrawnNumbers numbers{};
  for (int i = 1; i <= kDrawn; ++i) numbers[static_cast<std::size_t>(i)] = static_cast<Int16>(i);
  return numbers;
}

TEST(PlayDraw, CountsPaysAndReportsEveryCard) {
  KenoGame game;
  game.games_to_date = 7;
  game.house_profit_to_date = 1000;
  const auto give = [&](int c, int bet, std::vector<int> spots, int bank) {
    Card& card = game.cards[c];
    card.bet_amount = static_cast<Int16>(bet);
    card.spot_count = static_cast<Int16>(spots.size());
    for (std::size_t s = 0; s < spots.size(); ++s) card.spots[s + 1] = static_cast<Int16>(spots[s]);
    card.bank = bank;
    card.hits = 9;       // left from the last game: counted afresh
    card.last_win = 99;
  };
  give(1, 5, {3}, 0);                  // 1 of 1 on the third number: 15
  give(2, 2, {20, 1, 80, 79}, 40);     // 2 of 4, caught on the first and the last number: 2
  give(3, 10, {30, 40}, -5);           // nothing caught: 0
  give(4, 1, {4, 4}, 0);               // one number on two slots counts twice: 2 of 2 pays 12
  give(5, 0, {1, 2, 3}, 0);            // no bet: nothing paid whatever is caught

  const DrawOutcome out = play_draw(game, first_twenty());

  struct Want {
    int card, hits, paid, bank_before, bank_after;
    std::vector<int> hit_at;  // the draw numbers (1..20) at which the card's count steps up
  };
  const Want wants[] = {
      {1, 1, 15, 0, 10, {3}},
      {2, 2, 2, 40, 40, {1, 20}},
      {3, 0, 0, -5, -15, {}},
      {4, 2, 12, 0, 11, {4, 4}},
      {5, 3, 0, 0, 0, {1, 2, 3}},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE("card " + std::to_string(w.card));
    const CardOutcome& o = out.cards[w.card];
    EXPECT_EQ(o.hits, w.hits);
    EXPECT_EQ(o.paid, w.paid);
    EXPECT_EQ(o.bank_before, Double(w.bank_before));
    EXPECT_EQ(o.bank_after, Double(w.bank_after));
    EXPECT_EQ(o.bank_after, o.bank_before - Double(o.stake) + Double(o.paid));
    EXPECT_EQ(o.spot_count, game.cards[w.card].spot_count);
    EXPECT_EQ(o.spots, game.cards[w.card].spots);
    // The game holds the same.
    EXPECT_EQ(game.cards[w.card].hits, w.hits);
    EXPECT_EQ(game.cards[w.card].last_win, w.paid);
    EXPECT_EQ(game.cards[w.card].bank, o.bank_after);
    // The running count the flashes show: one step for each catch, in draw order.
    std::vector<int> steps;
    EXPECT_EQ(o.hits_after[0], 0);
    for (int i = 1; i <= kDrawn; ++i)
      for (int h = o.hits_after[i - 1]; h < o.hits_after[i]; ++h) steps.push_back(i);
    EXPECT_EQ(steps, w.hit_at);
  }
  EXPECT_EQ(out.numbers, first_twenty());
  EXPECT_EQ(game.last_draw, first_twenty());
  for (int n = 1; n <= kNumbers; ++n) EXPECT_EQ(game.drawn_flags[n], n <= kDrawn) << n;

  const int bets = 5 + 2 + 10 + 1, wins = 15 + 2 + 12;
  EXPECT_EQ(out.games_to_date, Double(8));
  EXPECT_EQ(out.games_today, Double(1));
  EXPECT_EQ(out.total_bet_to_date, Double(bets));
  EXPECT_EQ(out.house_pl_today, Double(bets - wins));
  EXPECT_EQ(out.house_profit_to_date, Double(1000 + bets - wins));
  EXPECT_EQ(out.house_pl_today, game.house_pl_today);
  EXPECT_EQ(out.house_profit_to_date, game.house_profit_to_date);
}

// play_game draws its numbers and plays them through play_draw; its animation must leave the game
// exactly as play_draw of the same numbers does. Fifty games with cards changed between them.
TEST_F(Draw, PlayGameLeavesWhatPlayDrawLeaves) {
  start();
  for (int g = 0; g < 50; ++g) {
    for (int c = 1; c <= kCards; ++c) {
      Card& card = game.cards[c];
      card.bet_amount = static_cast<Int16>((c * 7 + g) % 21);
      card.spot_count = static_cast<Int16>((c + g) % 16);
      card.spots.fill(0);
      for (int s = 1; s <= card.spot_count; ++s)
        card.spots[s] = static_cast<Int16>((c * 13 + s * 11 + g * 3) % kNumbers + 1);
    }
    KenoGame replayed = game;
    Random random = con.random();
    play_game(game, con);
    const DrawOutcome out = play_draw(replayed, draw_numbers(random));
    SCOPED_TRACE("game " + std::to_string(g + 1));
    ASSERT_EQ(random.state(), con.random().state());
    // Every field the file keeps, and the drawn flags kept in memory.
    expect_same_file_fields(game, replayed);
    EXPECT_EQ(game.drawn_flags, replayed.drawn_flags);
    for (int c = 1; c <= kCards; ++c) EXPECT_EQ(game.cards[c].bank, out.cards[c].bank_after) << c;
    EXPECT_EQ(game.last_draw, out.numbers);
    if (HasFailure()) break;
  }
}

// Keeps copies of the screen rows at chosen moments of a game: the first ball's tone and the
// first hit's tone.
class SnapshotBackend : public HeadlessBackend {
 public:
  Console* console = nullptr;
  std::vector<std::string> at_first_ball, at_first_hit;
  std::vector<std::string> attrs_at_first_ball, attrs_at_first_hit;
  void play_tone(double hertz, TimePoint start, TimePoint end) override {
    HeadlessBackend::play_tone(hertz, start, end);
    if (console == nullptr) return;
    if (std::lround(hertz) == 110 && at_first_ball.empty()) take(at_first_ball, attrs_at_first_ball);
    if (std::lround(hertz) == 660 && at_first_hit.empty()) take(at_first_hit, attrs_at_first_hit);
  }

 private:
  void take(std::vector<std::string>& rows, std::vector<std::string>& attrs) {
    rows.push_back("");  // rows are 1-based
    attrs.push_back("");
    for (int r = 1; r <= kRows; ++r) {
      rows.push_back(console->screen().row_text(r));
      attrs.push_back(console->screen().row_attrs(r));
    }
  }
};

TEST(DrawScreen, HeadingsBallAndHitFlashWhileTheGameRuns) {
  SnapshotBackend b;
  Console con(b, Pacing{0.0});
  KenoGame game;
  game.games_to_date = 41;
  // Card K holds the first number the generator will draw.
  const int first = expected_draw(con.random().state())[0];
  game.cards[11].spot_count = 1;
  game.cards[11].spots[1] = static_cast<Int16>(first);
  b.console = &con;
  play_game(game, con);

  const std::vector<std::string>& ball = b.at_first_ball;
  ASSERT_FALSE(ball.empty());
  EXPECT_EQ(ball[17].substr(34, 13), " GAME #  42  ");
  EXPECT_EQ(ball[19].substr(19, 57), "\x19Hits" + std::string(21, ' ') + "\x19Hits" +
                                         std::string(21, ' ') + "\x19Hits");
  EXPECT_EQ(ball[25].substr(5, 63), "# of Spots\x18" + std::string(15, ' ') + "# of Spots\x18" +
                                        std::string(15, ' ') + "# of Spots\x18");
  EXPECT_EQ(static_cast<std::uint8_t>(b.attrs_at_first_ball[19][19]), 0x70);
  // The ball: a filled face between blanks, blinking yellow.
  const int r = board_row(first), c = board_column(first);
  EXPECT_EQ(ball[r].substr(c - 1, 5), "  \x02  ");
  EXPECT_EQ(static_cast<std::uint8_t>(b.attrs_at_first_ball[r][c + 1]), 0x8E);

  // The hit: card K's count, blinking bright white, sounding 660 Hz.
  const std::vector<std::string>& hit = b.at_first_hit;
  ASSERT_FALSE(hit.empty());
  EXPECT_EQ(hit[20].substr(54 + 17 - 1, 3), " 1 ");
  EXPECT_EQ(static_cast<std::uint8_t>(b.attrs_at_first_hit[20][54 + 17]), 0x8F);
  EXPECT_EQ(game.cards[11].hits, 1);
}

}  // namespace
}  // namespace felt::keno::test
