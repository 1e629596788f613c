// The "Rules and odds" pages: each page against a golden screen (tests/data/rules_page<n>.screen,
// 25 glyph rows), rows that fit the screen, colours where they carry meaning, and the keys that
// turn the pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/screen_dump.h"
#include "craps/craps.h"
#include "keno/keno.h"
#include "lobby/menu.h"
#include "lobby/rules.h"
#include "testing/golden_match.h"
#include "testing/headless_backend.h"
#include "page_fit.h"

namespace felt {
namespace {

// The odds take a moment to work out: once for the whole suite.
const std::vector<Page>& pages() {
  static const std::vector<Page> built =
      rules_pages(craps::craps_odds(), keno::all_spot_count_odds());
  return built;
}

struct RulesScreen : ::testing::Test {
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  const Screen& screen() const { return con.screen(); }
};

TEST_F(RulesScreen, PagesMatchGoldens) {
  ASSERT_EQ(pages().size(), 8u);
  for (std::size_t i = 0; i < pages().size(); ++i) {
    draw_rules_page(con, pages(), static_cast<int>(i));
    EXPECT_TRUE(test::matches_golden(screen(), "rules_page" + std::to_string(i + 1)));
  }
}

TEST(Pages, RowsFitTheScreen) {
  for (const Page& page : pages()) test::expect_fits_the_screen(page);
}

TEST_F(RulesScreen, ColoursOfBarsAndFigures) {
  draw_rules_page(con, pages(), 4);  // the returns of spots 1 to 14
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen().cell(1, c).attr, 0x70) << "title bar, column " << c;
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(screen().cell(25, c).attr, 0x70) << "key bar, column " << c;
  EXPECT_EQ(screen().cell(25, 80).attr, 0x07);
  // Row 5 is the come bet, row 12 the don't come bet: its return per decision (+1.41%, there is
  // no bar on 12) favours the player and shows in light green; the come bet's (-1.41%) does not.
  EXPECT_EQ(screen().row_text(12).substr(61, 8), "  +1.41%");
  EXPECT_EQ(screen().cell(12, 69).attr, 0x0A);
  EXPECT_EQ(screen().row_text(5).substr(61, 8), "  -1.41%");
  EXPECT_EQ(screen().cell(5, 69).attr, 0x0F);
}

std::string text_of(const PageRow& row) {
  std::string text;
  for (const PageRun& run : row) text += run.text;
  return text;
}

// The rows of the page with `title` from the row that names `bet` on (empty when none does).
std::vector<std::string> rows_from(std::string_view title, std::string_view bet) {
  for (const Page& page : pages()) {
    if (page.title != title) continue;
    std::vector<std::string> rows;
    for (const auto& row : page.rows) {
      const std::string text = text_of(row);
      if (!rows.empty() || text.rfind(" " + std::string(bet) + " ", 0) == 0) rows.push_back(text);
    }
    return rows;
  }
  return {};
}

// The table prints "N for 1" on these bets; the game pays N to 1 (the one-roll stake charged
// before the roll comes back with the win, a hardway's stake stays in the bank): the page must
// quote the table's words as it draws them and say what settlement pays.
TEST(Pages, TablesForOneAgainstWhatTheGamePays) {
  struct Case {
    const char* title;
    const char* bet;
    const char* table_words;
    const char* pays;
  };
  const Case cases[] = {
      {"Craps: field, big 6 and 8, hardways", "Hardway Four", "8 for 1", "8 to 1"},
      {"Craps: field, big 6 and 8, hardways", "Hardway Ten", "8 for 1", "8 to 1"},
      {"Craps: field, big 6 and 8, hardways", "Hardway Six", "10 for 1", "10 to 1"},
      {"Craps: field, big 6 and 8, hardways", "Hardway Eight", "10 for 1", "10 to 1"},
      {"Craps: one-roll bets", "Any Seven", "5 for 1", "5 to 1"},
      {"Craps: one-roll bets", "Any Craps", "8 for 1", "8 to 1"},
      {"Craps: one-roll bets", "Any Three", "15 for 1", "15 to 1"},
      {"Craps: one-roll bets", "Any Eleven", "15 for 1", "15 to 1"},
      {"Craps: one-roll bets", "Snake Eyes", "30 for 1", "30 to 1"},
      {"Craps: one-roll bets", "Box Cars", "30 for 1", "30 to 1"},
  };
  HeadlessBackend backend;
  Console con(backend, Pacing{0});
  craps::CrapsGame game;
  craps::draw_table(game, con);
  std::string table;
  for (int row = 1; row <= kRows; ++row) table += con.screen().row_text(row) + "\n";
  for (const Case& c : cases) {
    const std::vector<std::string> rows = rows_from(c.title, c.bet);
    ASSERT_GE(rows.size(), 3u) << c.bet;
    EXPECT_EQ(rows[0].substr(57, std::string(c.pays).size() + 1), std::string(c.pays) + " ") << c.bet;
    EXPECT_NE(rows[2].find("Table: reads \"" + std::string(c.table_words) + "\"; it pays " + c.pays +
                           ", the stake kept"),
              std::string::npos)
        << c.bet << ": " << rows[2];
    EXPECT_NE(table.find(std::string(" ") + c.table_words + " "), std::string::npos) << c.table_words;
  }
}

// The 5% is of the stake: a $10 place bet on 6 wins 12 - 0.50, a $10 lay against 4 wins
// 5 - 0.50 on a 7 and loses 10 + 0.50 on a 4.
TEST(Pages, CommissionExamplesInDollars) {
  const std::string place = text_of(pages()[0].rows[22]);
  const std::string lay = text_of(pages()[1].rows[22]);
  EXPECT_NE(place.find("$10 on the 6 wins $11.50."), std::string::npos) << place;
  EXPECT_NE(lay.find("$10 laid against the 4 wins $4.50 on a 7, loses $10.50."), std::string::npos) << lay;
  EXPECT_EQ(rows_from("Craps: pass line, come and place bets", "Box # 6 to come")[1].substr(57),
            "of stake; stays *");
}

// Chances by the hypergeometric law, in floating point, independently of the counting in
// keno/odds.cpp: P(k of n) = C(n, k) C(80 - n, 20 - k) / C(80, 20).
double log_choose(int n, int k) {
  return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}
double catch_chance(int spots, int hits) {
  if (hits > spots || hits > 20 || 20 - hits > 80 - spots) return 0;
  return std::exp(log_choose(spots, hits) + log_choose(80 - spots, 20 - hits) - log_choose(80, 20));
}

// A pay of 1 per dollar only gives the stake back: the chance of a pay over the stake leaves
// those catches out (on 3 spots, 2 caught pays 1: any pay 1 in 6.6, over the stake 1 in 72.1).
TEST(Pages, KenoChanceOfAPayOverTheStake) {
  const auto all = keno::all_spot_count_odds();
  for (int spots = 1; spots <= keno::kSlots; ++spots) {
    double any = 0, over = 0;
    for (int hits = 0; hits <= spots; ++hits) {
      const int pay = keno::payout_multiple(spots, hits);
      any += pay > 0 ? catch_chance(spots, hits) : 0;
      over += pay > 1 ? catch_chance(spots, hits) : 0;
    }
    EXPECT_NEAR(all[spots].paid_chance, any, 1e-12 * any) << spots << " spots";
    EXPECT_NEAR(all[spots].gain_chance, over, 1e-12 * over) << spots << " spots";
  }
  const std::string three = text_of(pages()[7].rows[5]);
  EXPECT_EQ(three.substr(0, 6), "    3 ");
  EXPECT_NE(three.find(" 1 in 6.6   1 in 72.1 "), std::string::npos) << three;
}

// The cap of 25000 cuts a card's pay from the bet at which its top prize times the bet passes
// it; from there the return per dollar falls with every dollar more, down to the $20 figure.
TEST(Pages, KenoCapCutsFromTheFirstCappedBet) {
  struct Case {
    int spots;
    int first_capped;  // 0: not within 20 dollars
  };
  const Case cases[] = {
      {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},  // top prize 820 or less: 20 x 820 = 16400
      {6, 14},                                 // 1800: 13 x 1800 = 23400, 14 x 1800 = 25200
      {7, 4},                                  // 8100: 3 x 8100 = 24300, 4 x 8100 = 32400
      {8, 2}, {9, 2}, {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2},  // 18000 and up
  };
  const auto all = keno::all_spot_count_odds();
  for (const Case& c : cases) {
    EXPECT_EQ(keno::first_capped_bet(c.spots), c.first_capped) << c.spots << " spots";
    EXPECT_EQ(all[c.spots].first_capped_bet, c.first_capped) << c.spots << " spots";
    const std::string row = text_of(pages()[7].rows[static_cast<std::size_t>(2 + c.spots)]);
    std::istringstream words(row);
    std::string spots, at_1, at_20, cap;
    words >> spots >> at_1 >> at_20 >> cap;  // the fourth column
    EXPECT_EQ(cap, c.first_capped == 0 ? "--" : "$" + std::to_string(c.first_capped)) << row;
    // The return at every bet, worked out here with the cap, against the game's own payouts.
    double before = 2;
    for (int bet = 1; bet <= keno::kHouseLimit; ++bet) {
      double back = 0;
      for (int hits = 0; hits <= c.spots; ++hits)
        back += catch_chance(c.spots, hits) * std::min(keno::payout_multiple(c.spots, hits) * bet, 25000);
      const double at_bet = back / bet;
      EXPECT_NEAR(keno::return_per_dollar(c.spots, bet), at_bet, 1e-12) << c.spots << " spots at $" << bet;
      if (c.first_capped == 0 || bet < c.first_capped) {
        EXPECT_NEAR(at_bet, all[c.spots].return_at_1, 1e-12) << c.spots << " spots at $" << bet;
      } else {
        EXPECT_LT(at_bet, before) << c.spots << " spots at $" << bet;
      }
      before = at_bet;
    }
    EXPECT_NEAR(before, all[c.spots].return_at_20, 1e-12) << c.spots << " spots";
  }
  EXPECT_NEAR(keno::return_per_dollar(8, 5), 0.6642, 0.00005);
}

struct PagingCase {
  std::vector<KeyEvent> keys;  // Esc is added at the end
  int page;                    // shown when Esc leaves
  bool beeps;
  const char* what;
};

TEST(RulesKeys, TurnThePages) {
  const PagingCase cases[] = {
      {{}, 1, false, "opens on the first page"},
      {{key::kRight}, 2, false, "right turns forward"},
      {{key::kDown, key::kDown, key::kUp}, 2, false, "down and up"},
      {{key::kPageDown, key::kPageDown, key::kPageUp}, 2, false, "PgDn and PgUp"},
      {{key::kSpace, key::kReturn}, 3, false, "space and Return turn forward"},
      {{key::kEnd}, 8, false, "End goes to the last page"},
      {{key::kEnd, key::kHome}, 1, false, "Home goes back to the first"},
      {{key::kLeft}, 1, true, "no page before the first: a beep"},
      {{key::kEnd, key::kRight}, 8, true, "no page after the last: a beep"},
      {{key::ch('x'), key::f(1)}, 1, true, "other keys beep"},
  };
  for (const PagingCase& c : cases) {
    HeadlessBackend backend;
    Console con(backend, Pacing{0});
    for (const KeyEvent& k : c.keys) backend.script(k);
    backend.script(key::kEsc);
    page_through(con, pages(), "Rules and odds");
    EXPECT_EQ(backend.keys_left(), 0u) << c.what;
    const std::string bar = con.screen().row_text(1);
    EXPECT_NE(bar.find("Page " + std::to_string(c.page) + " of 8"), std::string::npos)
        << c.what << ": " << bar;
    EXPECT_EQ(!backend.tones().empty(), c.beeps) << c.what;
  }
}

// The whole way in: the notice while the odds are worked out, then the first page.
TEST(RulesKeys, ShowRulesOpensOnTheFirstPage) {
  HeadlessBackend backend;
  Console con(backend, Pacing{0});
  backend.script(key::kEsc);
  show_rules(con);
  EXPECT_EQ(backend.keys_left(), 0u);
  EXPECT_EQ(con.screen().row_text(1).substr(0, 55), " Rules and odds \xB3 Craps: pass line, come and place bets");
  EXPECT_GE(backend.presents(), 2);  // the notice, then the page at the wait
}

// The lobby offers the pages under the letter R; Esc brings the menu back, which Q then leaves.
TEST(RulesKeys, LobbyLetterROpensThePages) {
  HeadlessBackend backend;
  Console con(backend, Pacing{0});
  draw_lobby(con, 0);
  EXPECT_NE(con.screen().row_text(12).find("R   Rules and odds"), std::string::npos);
  for (KeyEvent k : {key::ch('r'), key::kEnd, key::kEsc, key::ch('R'), key::kEsc})
    backend.script(k);
  EXPECT_THROW(run_lobby(con), ScriptEnded);  // back at the menu's wait, all keys used
  EXPECT_EQ(backend.keys_left(), 0u);
  EXPECT_NE(con.screen().row_text(10).find("C   Craps"), std::string::npos);
  EXPECT_TRUE(backend.tones().empty());
}

}  // namespace
}  // namespace felt
