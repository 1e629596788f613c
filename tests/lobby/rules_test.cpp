// The "Rules and odds" pages: each page against a golden screen (tests/data/rules_page<n>.screen,
// 25 glyph rows), rows that fit the screen, colours where they carry meaning, and the keys that
// turn the pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/headless_backend.h"
#include "console/screen_dump.h"
#include "lobby/menu.h"
#include "lobby/rules.h"

namespace felt {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A mismatch writes <golden>.observed beside the golden and lists the rows that differ.
::testing::AssertionResult matches_golden(const Screen& screen, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(FELT_TEST_DATA) / (name + ".screen");
  const std::string expected = read_file(golden);
  const std::string observed = dump_glyphs(screen);
  if (!expected.empty() && expected == observed) return ::testing::AssertionSuccess();
  std::filesystem::path observed_path = golden;
  observed_path += ".observed";
  std::ofstream(observed_path, std::ios::binary) << observed;
  auto failure = ::testing::AssertionFailure();
  if (expected.empty()) return failure << "no golden " << golden << "; wrote " << observed_path;
  failure << "screen differs from " << golden << " (observed in " << observed_path << ")\n";
  std::istringstream want(expected), got(observed);
  std::string w, g;
  for (int row = 1; row <= kRows; ++row) {
    std::getline(want, w);
    std::getline(got, g);
    if (w != g) failure << "row " << row << "\n  expected: " << w << "\n  observed: " << g << "\n";
  }
  return failure;
}

// The odds take a moment to work out: once for the whole suite.
const std::vector<RulesPage>& pages() {
  static const std::vector<RulesPage> built =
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
    EXPECT_TRUE(matches_golden(screen(), "rules_page" + std::to_string(i + 1)));
  }
}

// Text cut off at the edge would be lost silently: every row must fit as written, and row 24
// must keep out of column 80 (a character there scrolls the screen).
TEST(RulesPages, RowsFitTheScreen) {
  for (const RulesPage& page : pages()) {
    ASSERT_LE(page.rows.size(), 23u) << page.title;
    EXPECT_LE(page.title.size(), 50u) << page.title;
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
      std::size_t width = 0;
      for (const RulesText& run : page.rows[i]) width += run.text.size();
      EXPECT_LE(width, i + 1 == 23 ? 79u : 80u) << page.title << ", row " << i + 2;
    }
  }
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

struct PagingCase {
  std::vector<KeyEvent> keys;  // Esc is added at the end
  int page;                    // shown when Esc leaves
  bool beeps;
  const char* what;
};

TEST(RulesKeys, TurnThePages) {
  const KeyEvent page_up{0, 73}, page_down{0, 81};
  const PagingCase cases[] = {
      {{}, 1, false, "opens on the first page"},
      {{key::kRight}, 2, false, "right turns forward"},
      {{key::kDown, key::kDown, key::kUp}, 2, false, "down and up"},
      {{page_down, page_down, page_up}, 2, false, "PgDn and PgUp"},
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
    page_through(con, pages());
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
  EXPECT_NE(con.screen().row_text(14).find("R   Rules and odds"), std::string::npos);
  for (KeyEvent k : {key::ch('r'), key::kEnd, key::kEsc, key::ch('R'), key::kEsc})
    backend.script(k);
  EXPECT_THROW(run_lobby(con), ScriptEnded);  // back at the menu's wait, all keys used
  EXPECT_EQ(backend.keys_left(), 0u);
  EXPECT_NE(con.screen().row_text(10).find("C   Craps"), std::string::npos);
  EXPECT_TRUE(backend.tones().empty());
}

}  // namespace
}  // namespace felt
