// The lobby's statistics pages on the headless back end, over a journal that craps and keno
// played as real processes: every figure shown is checked against the journal's own rows, read
// with queries written here. Also the keys, the pages' fit on the screen, and the page shown when
// there is no journal to read.
#include "lobby/statistics_pages.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <algorithm>
#include <set>

#include "console/console.h"
#include "lobby/figure_text.h"
#include "lobby/menu.h"
#include "../lobby/page_fit.h"
#include "played_evening.h"
#include "testing/files.h"
#include "testing/headless_backend.h"

namespace felt::statistics_test {
namespace {

// Blanks at both ends go.
std::string trimmed(std::string text) {
  const std::string_view blank(" \0", 2);
  text.erase(text.find_last_not_of(blank) + 1);
  text.erase(0, text.find_first_not_of(blank));
  return text;
}

// The words of a screen row, split at blanks.
std::vector<std::string> words(const std::string& row) {
  std::vector<std::string> out;
  std::istringstream in(row);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct StatisticsScreen : ::testing::Test {
  void SetUp() override { db.emplace(PlayedJournal::get().journal, Database::Access::read_only); }

  // Opens the statistics of `file` with `keys`, and leaves them on the page the keys end on.
  void show(std::initializer_list<KeyEvent> keys,
            std::optional<fs::path> file = PlayedJournal::get().journal) {
    for (KeyEvent k : keys) backend.script(k);
    EXPECT_THROW(show_statistics(con, file), ScriptEnded);  // still showing, waiting for a key
  }
  std::string row(int r) const { return con.screen().row_text(r); }
  // The row of the sessions list or a table that starts with `first` (after the pointer column).
  std::string row_starting(int from, int to, const std::string& first) const {
    for (int r = from; r <= to; ++r) {
      const std::vector<std::string> w = words(row(r).substr(1));
      if (!w.empty() && w[0] == first) return row(r);
    }
    return "";
  }

  std::optional<Database> db;
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
};

TEST_F(StatisticsScreen, SessionsNewestFirstWithTheirPlaysAndHouseResult) {
  show({});
  EXPECT_NE(row(1).find("Statistics \xB3 1 Sessions"), std::string::npos) << row(1);
  EXPECT_NE(row(2).find("Figures for all time"), std::string::npos) << row(2);
  const std::vector<ExpectedSession> expected = expected_sessions(*db);
  ASSERT_EQ(expected.size(), 3u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedSession& e = expected[i];
    SCOPED_TRACE(e.id);
    const std::vector<std::string> w = words(row(6 + static_cast<int>(i)).substr(1));
    // #, the date and time started, table, length, plays, money bet, house result, hold.
    ASSERT_EQ(w.size(), 9u) << row(6 + static_cast<int>(i));
    EXPECT_EQ(w[0], std::to_string(e.id));
    EXPECT_EQ(w[3], e.table);
    EXPECT_EQ(w[5], count_text(e.plays));
    EXPECT_EQ(w[7], signed_money_text(e.house));
  }
  // The pointer starts on the newest session: its row in black on white.
  EXPECT_EQ(static_cast<int>(con.screen().cell(6, 10).attr), 0x70);
  EXPECT_EQ(static_cast<int>(con.screen().cell(7, 10).attr) & 0xF0, 0x00);
}

// Return on the list turns at once to the chosen session's own figures, under a title that names
// it, with the way back on the range line; A goes back to all time.
TEST_F(StatisticsScreen, ChoosingASessionVisiblyChangesThePage) {
  const std::int64_t newest = expected_sessions(*db).front().id;
  show({key::kReturn});
  const std::string session = "session " + std::to_string(newest);
  EXPECT_EQ(row(1).rfind(" Statistics of " + session + " \xB3 2 Bets", 0), 0u) << row(1);
  EXPECT_NE(row(2).find("Figures for " + session), std::string::npos) << row(2);
  EXPECT_NE(row(2).find("A back to all time"), std::string::npos) << row(2);
  const std::string session_bets = con.screen().row_text(6) + con.screen().row_text(7);

  HeadlessBackend again_backend;
  Console again{again_backend, Pacing{0}};
  for (KeyEvent k : {key::kReturn, key::ch('a')}) again_backend.script(k);
  EXPECT_THROW(show_statistics(again, PlayedJournal::get().journal), ScriptEnded);
  EXPECT_EQ(again.screen().row_text(1).rfind(" Statistics \xB3 2 Bets", 0), 0u)
      << again.screen().row_text(1);
  EXPECT_NE(again.screen().row_text(2).find("1 then Return: a session"), std::string::npos);
  EXPECT_NE(again.screen().row_text(6) + again.screen().row_text(7), session_bets)
      << "all time's figures are a session's";
}

TEST_F(StatisticsScreen, DiceOfAllTimeAndOfTheSessionChosenOnTheList) {
  struct Case {
    const char* what;
    std::initializer_list<KeyEvent> keys;
    std::int64_t session;  // 0: all time
    const char* range;
  };
  const Case kCases[] = {
      {"all time", {key::ch('3')}, 0, "all time"},
      // The oldest session is third on the list: down twice, Return, then part 3.
      {"session 1", {key::kDown, key::kDown, key::kReturn, key::ch('3')}, 1, "session 1"},
      {"session 3, then back to all time", {key::kReturn, key::ch('3'), key::ch('a')}, 0, "all time"},
      {"session 3", {key::kReturn, key::ch('3')}, 3, "session 3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    show(c.keys);
    const Screen& s = con.screen();
    EXPECT_NE(s.row_text(1).find("3 Dice and draws: craps"), std::string::npos) << s.row_text(1);
    EXPECT_NE(s.row_text(2).find(std::string("Figures for ") + c.range), std::string::npos);
    const std::vector<std::int64_t> totals = expected_totals(*db, c.session);
    std::int64_t rolls = 0;
    for (int t = 2; t <= 12; ++t) {
      const std::vector<std::string> w = words(s.row_text(3 + t));
      ASSERT_GE(w.size(), 2u) << s.row_text(3 + t);
      EXPECT_EQ(w[0], std::to_string(t));
      EXPECT_EQ(w[1], count_text(totals[static_cast<std::size_t>(t - 2)])) << "total " << t;
      rolls += totals[static_cast<std::size_t>(t - 2)];
    }
    // Fewer rolls than the test needs (5 expected in every cell: 180 for the totals): no
    // statistic and no verdict, but how many there are.
    if (rolls < 180) {
      EXPECT_EQ(trimmed(s.row_text(16)),
                "Totals      too few rolls (" + std::to_string(rolls) + " of 180 needed)");
      EXPECT_EQ(words(s.row_text(21))[1], count_text(rolls));
      continue;
    }
    // Pearson's statistic with 10 degrees of freedom, and its upper tail.
    const double x = totals_chi_square(totals);
    const double p = boost::math::cdf(boost::math::complement(boost::math::chi_squared(10), x));
    const std::vector<std::string> test = words(s.row_text(16));
    ASSERT_GE(test.size(), 10u) << s.row_text(16);
    EXPECT_EQ(test[0], "Totals");
    EXPECT_EQ(test[2], decimal_text(x, 2));
    EXPECT_EQ(test[3], "10");
    // The p-value can be "< 0.0001" (two words), so read it from its columns, 59 to 66.
    const std::string row16 = s.row_text(16);
    const std::string p_text = row16.substr(58, 8);
    EXPECT_EQ(p_text.substr(0, p_text.find_last_not_of(' ') + 1), p_value_text(p)) << row16;
    EXPECT_NE(row16.find(p < 0.05 ? "look at this" : "luck", 66), std::string::npos) << row16;
    EXPECT_EQ(words(s.row_text(21))[1], count_text(rolls));
  }
}

// A session's pages are its own table's: a keno session shows no craps bets and no dice page.
TEST_F(StatisticsScreen, ASessionShowsOnlyItsOwnTablesPages) {
  Statement list = db->prepare("SELECT id, table_name FROM session ORDER BY id");
  std::set<std::string> tables;
  while (list.step()) {
    const std::string table = list.text(1);
    SCOPED_TRACE("session " + std::to_string(list.integer(0)) + ", " + table);
    tables.insert(table);
    const StatisticsBook book =
        statistics_pages(gather_statistics(*db, journal::Range::one_session(list.integer(0))));
    int dice_and_draws = 0, bets = 0;
    for (const Page& page : book.pages) {
      if (page.title.starts_with("3 Dice and draws")) {
        ++dice_and_draws;
        EXPECT_TRUE(page.title.ends_with(table)) << page.title;
      }
      if (page.title.starts_with("2 Bets")) {
        ++bets;
        const std::string head = test::joined(page.rows[2]);
        EXPECT_NE(head.find(table == "craps" ? "Craps bet" : "Keno card"), std::string::npos)
            << head;
      }
    }
    EXPECT_EQ(dice_and_draws, 1);
    EXPECT_GE(bets, 1);
  }
  EXPECT_EQ(tables.size(), 2u) << "the fixture plays both tables";
}

// A session with nothing played is listed once, as such, and has no point on the chart.
TEST_F(StatisticsScreen, ASessionWithNothingPlayedIsSaidOnceAndChartedNowhere) {
  test::ScratchDirectory dir("nothing-played");
  fs::copy_file(PlayedJournal::get().journal, "felt.db");
  {
    Database w("felt.db");
    w.exec(
        "INSERT INTO session (table_name, started_at, ended_at, ended_how, seed, pid)"
        " VALUES ('keno', '2026-12-17T23:00:00.000Z', '2026-12-17T23:01:00.000Z', 'Y', 1, 1)");
  }
  Database r = *journal::open_for_statistics("felt.db");
  const std::int64_t empty = integer(r, "SELECT max(id) FROM session");
  const StatisticsFigures f = gather_statistics(r, journal::Range::all_time());
  const StatisticsBook book = statistics_pages(f);
  int said = 0;
  for (const auto& row : book.pages.front().rows) {
    const std::string text = test::joined(row);
    const std::vector<std::string> w = words(text.substr(std::min<std::size_t>(1, text.size())));
    if (w.empty() || w[0] != std::to_string(empty)) continue;
    ++said;
    EXPECT_NE(text.find("nothing played"), std::string::npos) << text;
    EXPECT_EQ(text.find("0.00"), std::string::npos) << text;
  }
  EXPECT_EQ(said, 1);
  ASSERT_FALSE(f.result_series.empty());
  for (const journal::SeriesPoint& p : f.result_series) EXPECT_NE(p.x, empty);
  EXPECT_EQ(f.result_series.size(), f.sessions.size() - 1);
}

TEST_F(StatisticsScreen, KenoNumbersAsDrawn) {
  show({key::ch('3'), key::kPageDown});
  EXPECT_NE(row(1).find("3 Dice and draws: keno"), std::string::npos) << row(1);
  const std::vector<std::int64_t> counts = expected_numbers(*db);
  const std::int64_t games = integer(*db, "SELECT count(*) FROM draw");
  EXPECT_NE(row(3).find("drawn in " + count_text(games) + " games"), std::string::npos) << row(3);
  for (int n = 1; n <= 80; ++n) {
    const std::vector<std::string> w = words(row(5 + 2 * ((n - 1) / 10)));
    ASSERT_EQ(w.size(), 20u);
    const std::size_t at = static_cast<std::size_t>(2 * ((n - 1) % 10));
    EXPECT_EQ(w[at], std::to_string(n));
    EXPECT_EQ(w[at + 1], count_text(counts[static_cast<std::size_t>(n - 1)])) << "number " << n;
  }
}

TEST_F(StatisticsScreen, ChartEndsOnTheHouseResultOfItsRange) {
  const std::vector<ExpectedSession> sessions = expected_sessions(*db);
  double all = 0;
  for (const ExpectedSession& e : sessions) all += e.house;
  // Whether the house result to date is ever off zero in a session (the dice may decide none of
  // a short session's bets), or over the sessions.
  auto moved = [&](std::int64_t session) {
    Statement plays = db->prepare(
        "SELECT total(o.bank_before - o.bank_after) FROM roll r LEFT JOIN roll_outcome o"
        " ON o.roll_id = r.id WHERE r.session_id = ?1 GROUP BY r.id"
        " UNION ALL SELECT total(o.bank_before - o.bank_after) FROM draw d LEFT JOIN card_outcome o"
        " ON o.draw_id = d.id WHERE d.session_id = ?1 GROUP BY d.id");
    plays.bind(1, session);
    double sum = 0;
    bool off_zero = false;
    while (plays.step()) off_zero |= std::abs(sum += plays.real(0)) > 0.004;
    return off_zero;
  };
  bool all_moved = false;
  double to_date = 0;
  for (auto it = sessions.rbegin(); it != sessions.rend(); ++it)
    all_moved |= std::abs(to_date += it->house) > 0.004;
  struct Case {
    std::initializer_list<KeyEvent> keys;
    double house;
    std::string first, last;
    bool drawn;  // blocks are drawn
  };
  const Case kCases[] = {
      {{key::ch('5')}, all, "session 1", "session 3", all_moved},
      {{key::kDown, key::kReturn, key::ch('5')}, sessions[1].house, "game 1", "game 60", moved(sessions[1].id)},
      {{key::kDown, key::kDown, key::kReturn, key::ch('5')}, sessions[2].house, "roll 1", "roll 12",
       moved(sessions[2].id)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.last);
    show(c.keys);
    const Screen& s = con.screen();
    EXPECT_NE(s.row_text(1).find("5 Charts: the house result"), std::string::npos);
    EXPECT_EQ(trimmed(s.row_text(22)), "At the end: " + signed_money_text(c.house));
    EXPECT_EQ(words(s.row_text(21)).front() + " " + words(s.row_text(21))[1], c.first);
    EXPECT_EQ(trimmed(s.row_text(21)).substr(trimmed(s.row_text(21)).size() - c.last.size()), c.last);
    // Blocks are drawn wherever the result is off zero.
    int blocks = 0;
    for (int r = 5; r <= 20; ++r)
      for (int col = 10; col <= 79; ++col)
        if (const Cell& cell = s.cell(r, col); cell.code == 0xDB || cell.code == 0xDC || cell.code == 0xDF) ++blocks;
    EXPECT_EQ(blocks > 0, c.drawn);
  }
}

TEST_F(StatisticsScreen, DiceHistogramHasEveryTotalAgainstItsExpectation) {
  show({key::kEnd});
  EXPECT_NE(row(1).find("5 Charts: dice totals"), std::string::npos) << row(1);
  const std::vector<std::int64_t> totals = expected_totals(*db);
  std::int64_t rolls = 0;
  for (std::int64_t n : totals) rolls += n;
  for (int t = 2; t <= 12; ++t) {
    const std::vector<std::string> w = words(row(3 + t));
    ASSERT_GE(w.size(), 3u) << row(3 + t);
    EXPECT_EQ(w.front(), std::to_string(t));
    EXPECT_EQ(w[w.size() - 2], count_text(totals[static_cast<std::size_t>(t - 2)])) << row(3 + t);
    EXPECT_EQ(w.back(), decimal_text(static_cast<double>(rolls) * (6 - std::abs(t - 7)) / 36, 1));
  }
}

TEST_F(StatisticsScreen, PlayersByNameShownAsTheJournalHasThem) {
  show({key::ch('4')});
  EXPECT_NE(row(1).find("4 Players"), std::string::npos) << row(1);
  // The name made hostile to HTML is plain text here, cut to its column.
  EXPECT_EQ(row_starting(5, 23, std::string(kHostileName)).substr(1, 11).find("<b>Al&"), 0u)
      << "no row for " << kHostileName;
  // Control codes in a name are shown, not acted on: no bell, the page intact.
  EXPECT_NE(row_starting(5, 23, "Bo???x"), "") << "no row for the name with control codes";
  EXPECT_TRUE(backend.tones().empty());
  EXPECT_NE(row(1).find("4 Players"), std::string::npos) << row(1);
  // A name from the statistics file that one session played under.
  Statement s = db->prepare("SELECT DISTINCT trim(name) FROM seat WHERE session_id = 2 AND seat = 1");
  ASSERT_TRUE(s.step());
  EXPECT_NE(row_starting(5, 23, s.text(0)), "") << s.text(0);
}

// R reads the page shown aloud, its heading first; the figures said are the journal's.
TEST_F(StatisticsScreen, RReadsThePageShownAloud) {
  class Narrated : public HeadlessBackend {
   public:
    void narrate(const NarrationLine& line) override { said.push_back(line.text); }
    std::vector<std::string> said;
  };
  Narrated narrated;
  Console reading{narrated, Pacing{0}};
  narrated.script({key::ch('3'), key::ch('r')});
  EXPECT_THROW(show_statistics(reading, PlayedJournal::get().journal), ScriptEnded);
  const std::string heading = "3 Dice and draws: craps.";
  // Opened on the sessions, turned to the dice (said where), then read.
  const auto read_from = std::find_if(narrated.said.rbegin(), narrated.said.rend(), [&](auto& s) {
    return s.ends_with(": " + heading) && s.starts_with("Statistics, page ");
  });
  ASSERT_NE(read_from, narrated.said.rend()) << ::testing::PrintToString(narrated.said);
  const std::vector<std::string> page(read_from.base() - 1, narrated.said.end());
  ASSERT_GE(page.size(), 3u);
  EXPECT_EQ(page[1].rfind("Figures for all time", 0), 0u) << page[1];
  EXPECT_EQ(page[2], "Total, Rolled, Expected, Diff, Face, Die 1, Die 2, Expected.");
  const std::vector<std::int64_t> totals = expected_totals(*db, 0);
  std::int64_t rolls = 0;
  for (std::int64_t n : totals) rolls += n;
  EXPECT_NE(std::find_if(page.begin(), page.end(),
                         [&](const std::string& s) {
                           return s.starts_with("Rolls " + count_text(rolls) + ", Longest hand ");
                         }),
            page.end())
      << ::testing::PrintToString(page);
  // The sevens' row: the total, how often it was rolled.
  EXPECT_NE(std::find_if(page.begin(), page.end(),
                         [&](const std::string& s) {
                           return s.starts_with("7, " + count_text(totals[5]) + ", ");
                         }),
            page.end())
      << ::testing::PrintToString(page);
}

TEST_F(StatisticsScreen, KeysTurnThePagesAndGoToTheParts) {
  struct Case {
    const char* what;
    std::initializer_list<KeyEvent> keys;
    const char* title;
    std::size_t beeps;
  };
  const Case kCases[] = {
      {"PgDn to the bets", {key::kPageDown}, "2 Bets against their odds (1 of 3)", 0},
      {"Right twice", {key::kRight, key::kRight}, "2 Bets against their odds (2 of 3)", 0},
      {"Up on the list moves no page", {key::kUp}, "1 Sessions", 1},
      {"Down past the list's end", {key::kDown, key::kDown, key::kDown}, "1 Sessions", 1},
      {"PgUp on the first page beeps", {key::kPageUp}, "1 Sessions", 1},
      {"End, then End again beeps", {key::kEnd, key::kEnd}, "5 Charts: dice totals", 1},
      {"4 then Up", {key::ch('4'), key::kUp}, "3 Dice and draws: keno", 0},
      {"Space and Return off the list", {key::ch('2'), key::kSpace, key::kReturn}, "2 Bets against their odds (3 of 3)", 0},
      {"other keys beep", {key::ch('x'), key::f(1), key::ch('9')}, "1 Sessions", 3},
      {"T shows today", {key::ch('t'), key::ch('2')}, "2 Bets against their odds (1 of 3)", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend case_backend;
    Console case_con{case_backend, Pacing{0}};
    for (KeyEvent k : c.keys) case_backend.script(k);
    EXPECT_THROW(show_statistics(case_con, PlayedJournal::get().journal), ScriptEnded);
    EXPECT_NE(case_con.screen().row_text(1).find(std::string("\xB3 ") + c.title), std::string::npos)
        << case_con.screen().row_text(1);
    EXPECT_EQ(case_backend.tones().size(), c.beeps);
  }
  // "Page n of m" counts every page from the first one shown: m is where End lands.
  show({});
  const std::size_t of = row(1).find("Page 1 of ");
  ASSERT_NE(of, std::string::npos) << row(1);
  const std::string count = words(row(1).substr(of)).at(3);
  show({key::kEnd});
  EXPECT_NE(row(1).find("Page " + count + " of " + count), std::string::npos) << row(1);

  // The journal was played today: today's figures are all time's.
  show({key::ch('t')});
  EXPECT_NE(row(2).find("Figures for today"), std::string::npos) << row(2);
  EXPECT_EQ(words(row(6)).at(0), std::to_string(expected_sessions(*db).front().id));
}

TEST_F(StatisticsScreen, EscGoesBackToTheLobby) {
  test::ScratchDirectory dir;
  backend.script({key::ch('s'), key::ch('3'), key::kEsc, key::ch('q')});
  const Settings played{.pacing = Pacing{0}, .journal = {false, PlayedJournal::get().journal}};
  Console lobby{backend, played};
  run_lobby(lobby);
  EXPECT_EQ(backend.keys_left(), 0u);
}

// Every page of every range: rows must fit as written (row 24 keeps out of column 80, which would
// scroll the screen).
TEST_F(StatisticsScreen, EveryRowFitsTheScreen) {
  std::vector<StatisticsFigures> cases;
  for (const journal::Range& range : {journal::Range::all_time(), journal::Range::one_session(1),
                                      journal::Range::one_session(2)}) {
    cases.push_back(gather_statistics(*db, range));
  }
  // The widest tests a journal can give: dice and draws far from fair, so every verdict reads
  // "look at this" beside the smallest p.
  StatisticsFigures unfair = cases.front();
  for (journal::ChiSquare* t : {&unfair.dice.totals.test, &unfair.dice.faces[0].test,
                                &unfair.dice.faces[1].test, &unfair.draws.numbers.test}) {
    *t = {99999.99, 79, 0.0, 1000000, 180, journal::Verdict::look_at_this};
  }
  for (journal::OrderTest* t :
       {&unfair.dice.runs, &unfair.dice.serial, &unfair.draws.runs, &unfair.draws.serial}) {
    *t = {-999.99, -999.99, 0.0, 1000000, 30, journal::Verdict::look_at_this};
  }
  // And the widest "too few": a test, and bets, far short of their samples.
  StatisticsFigures short_of = cases.front();
  short_of.dice.totals.test = {0, 10, 1, 1234567, 12345678, journal::Verdict::too_few};
  short_of.dice.runs = {0, 0, 1, 1234567, 12345678, journal::Verdict::too_few};
  for (journal::BetFigures& b : short_of.bets) {
    b.verdict = journal::Verdict::too_few;
    b.outcomes = 1234567;
    b.needed = 123456789;
  }
  cases.push_back(short_of);
  cases.push_back(unfair);
  // A season on one journal: every count and amount far wider than its column. Each figure must
  // still stand apart from its neighbours (as many words in every row as with the evening's), and
  // the rows keep to the screen.
  StatisticsFigures season = cases.front();
  for (journal::SessionFigures& x : season.sessions) {
    x.plays = 123456789;
    x.money_bet = 98765432.25;
    x.house_result = -12345678.5;
  }
  for (journal::BetFigures& b : season.bets) {
    if (b.decisions == 0) continue;
    b.money_bet = 98765432.25;
    b.decisions = 12345678;
    b.house_result = -12345678.5;
  }
  for (journal::CountTest* t : {&season.dice.totals, &season.dice.faces[0], &season.dice.faces[1],
                                &season.draws.numbers}) {
    for (std::int64_t& n : t->observed) n = n * 1000000 + 1;
    for (double& x : t->expected) x = x * 1000000 + 0.5;
  }
  season.dice.rolls = 1234567890;
  season.dice.longest_hand = 1234;
  season.dice.longest_hand_session = 123456;
  season.dice.points_made = 123456789;
  season.dice.points_set = 234567890;
  for (journal::PlayerFigures& pl : season.players) {
    pl.sessions = 123456;
    pl.plays = 123456789;
    pl.money_bet = 98765432.25;
    pl.net_result = -12345678.5;
  }
  {
    const StatisticsBook evening = statistics_pages(cases.front());
    const StatisticsBook wide = statistics_pages(season);
    ASSERT_EQ(wide.pages.size(), evening.pages.size());
    for (std::size_t pg = 0; pg < wide.pages.size(); ++pg) {
      const Page &w = wide.pages[pg], &e = evening.pages[pg];
      ASSERT_EQ(w.rows.size(), e.rows.size()) << w.title;
      if (w.title.starts_with("5 Charts")) continue;  // bars change shape with the figures
      for (std::size_t i = 0; i < w.rows.size(); ++i) {
        const std::string wt = test::joined(w.rows[i]);
        EXPECT_EQ(words(wt).size(), words(test::joined(e.rows[i])).size())
            << w.title << ", row " << i + 2 << ":\n" << wt;
      }
    }
  }
  cases.push_back(season);
  for (const StatisticsFigures& figures : cases)
    for (const Page& page : statistics_pages(figures).pages) test::expect_fits_the_screen(page);
}

// A list longer than a page: each session on the page and the screen row the pointer goes to
// for it (row 6 on, kSessionRows to a page), none of them under the notes.
TEST(SessionList, EverySessionWhereThePointerLooksForIt) {
  StatisticsFigures f;
  f.range = journal::Range::all_time();
  f.range_name = "all time";
  f.gathered[0] = true;
  const int count = 2 * kSessionRows + 1;
  for (int id = count; id >= 1; --id) {
    journal::SessionFigures s;
    s.id = 1000 + id;
    s.table = "craps";
    s.started_at = "2026-12-17T16:39:57.123Z";
    f.sessions.push_back(s);
  }
  const StatisticsBook book = statistics_pages(f);
  ASSERT_EQ(book.part_first[1], 3);
  for (int k = 0; k < count; ++k) {
    const Page& page = book.pages[static_cast<std::size_t>(k / kSessionRows)];
    const int screen_row = 6 + k % kSessionRows;
    const std::vector<std::string> w =
        words(test::joined(page.rows[static_cast<std::size_t>(screen_row - 2)]));
    ASSERT_FALSE(w.empty()) << page.title << ", row " << screen_row;
    EXPECT_EQ(w[0], std::to_string(f.sessions[static_cast<std::size_t>(k)].id))
        << page.title << ", row " << screen_row;
  }
  EXPECT_EQ(book.pages[2].title, "1 Sessions (3 of 3)");
}

// Nothing to read: a page that says why, and Esc back. Looking never creates a journal, nor
// touches a file that is not one.
TEST_F(StatisticsScreen, NoJournalToRead) {
  test::ScratchDirectory dir;
  test::write_file("broken.db", std::string(4096, 'x'));
  struct Case {
    std::optional<fs::path> file;
    const char* says;
  };
  const Case kCases[] = {
      {fs::path("felt.db"), "No journal of play in felt.db yet"},
      {std::nullopt, "The journal of play is off (FELT_JOURNAL=off)"},
      {fs::path("broken.db"), "The journal cannot be read: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.says);
    HeadlessBackend case_backend;
    Console case_con{case_backend, Pacing{0}};
    case_backend.script({key::kPageDown, key::kEsc});
    show_statistics(case_con, c.file);
    EXPECT_EQ(case_backend.tones().size(), 1u);  // nothing to turn to
    bool found = false;
    for (int r = 2; r <= 24; ++r) found = found || case_con.screen().row_text(r).find(c.says) != std::string::npos;
    EXPECT_TRUE(found) << c.says;
  }
  EXPECT_FALSE(fs::exists("felt.db"));
  EXPECT_EQ(test::read_file("broken.db"), std::string(4096, 'x'));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace felt::statistics_test
