// The "Statistics" pages; see statistics_pages.h. Each part is laid out as rows of coloured runs
// from the gathered figures; the page kit (page.h) cuts the long lists into pages and draws them.
#include "lobby/statistics_pages.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "console/console.h"
#include "console/text_codes.h"
#include "lobby/figure_text.h"
#include "lobby/page_rows.h"
#include "lobby/text_charts.h"

namespace felt {
namespace {

using journal::Verdict;

// Lays out one range's gathered figures as the pages of the statistics book. Each part has
// builders that place its figures by screen column in rows of coloured runs, under the range line
// and above the notes. statistics_pages runs them in part order, notes where each part begins and
// puts a single bare page where a part is not gathered yet. The builders only read the figures and
// never ask the journal, so whatever a page shows must have been gathered before.
constexpr int kHeading = color::kYellow, kText = color::kWhite, kName = color::kBrightWhite,
              kFigure = color::kBrightWhite, kGood = color::kLightGreen, kBad = color::kLightRed,
              kLabel = color::kGreen;
constexpr char kPointer = '\x10';
// The title and three head rows put this list on screen rows 5 to 22, one row more than the
// session list, whose column heads take two rows.
constexpr int kPlayerRows = 18;  // players listed on each page of "4 Players"

using Rows = std::vector<PageRow>;

// The first row under the title on every page but no_journal_page's. The key hints follow the
// range: a one-session range offers the way back instead of the way to choose a session.
PageRow range_line(const StatisticsFigures& f) {
  return RowBuilder()
      .at(2, kLabel, "Figures for ")
      .then(kHeading, f.range_name)
      .right(79, kText,
             f.range.kind == journal::Range::Kind::session
                 ? "A back to all time   T today"
                 : "A all time   T today   1 then Return: a session")
      .done();
}

// "too few (12 of 30)", within `width` columns.
std::string too_few_text(std::int64_t have, std::int64_t needed, std::size_t width) {
  std::string text = "too few (" + count_text(have) + " of " + count_text(needed) + ")";
  // bet_row gives 21 columns: "too few (12 of 30)" takes 18 and stays as it is. A longer text is
  // rebuilt with each count fitted to 4 columns, 9 + 4 + 1 + 4 + 1 = 19 in all. The cut at the end
  // holds the width whatever the counts are.
  if (text.size() > width)
    text = "too few (" + count_fit(have, 4) + "/" + count_fit(needed, 4) + ")";
  return text.substr(0, width);
}

// Less than half a cent either way counts as even, so an amount that rounds to 0.00 is not
// coloured as a win or a loss. The players page passes a player's net result instead, and there
// green means that the player won.
int result_colour(double house) { return house > 0.005 ? kGood : house < -0.005 ? kBad : kFigure; }

// ---- 1. Sessions ------------------------------------------------------------------------------

PageRow session_row(const StatisticsFigures& f, const journal::SessionFigures& s) {
  // This marks the session the range is set to. The row the user is moving over is a different
  // thing: the view highlights it after the page is drawn.
  const bool chosen = f.range.kind == journal::Range::Kind::session && f.range.session == s.id;
  RowBuilder row;
  row.at(1, kHeading, chosen ? std::string(1, kPointer) : " ")
      .right(6, kName, std::to_string(s.id))
      .at(8, kText, screen_text(local_date_time_text(s.started_at)).substr(0, 16))
      .at(25, kText, screen_text(s.table).substr(0, 5))
      .right(38, kText, duration_text(s.length_seconds));
  // A session without a roll or game has no figures: said once, left out of the rest.
  if (s.plays == 0) return row.at(41, kText, "nothing played").done();
  // Each figure is fitted to a width that leaves one blank column before it: 9 columns ending in
  // 48 start at 40, 10 ending in 59 start at 50, 11 ending in 71 start at 61, and 8 ending in 80
  // start at 73. A wider fit would touch its neighbour.
  return row.right(48, kFigure, count_fit(s.plays, 9))
      .right(59, kFigure, money_fit(s.money_bet, 10))
      .right(71, result_colour(s.house_result), signed_money_fit(s.house_result, 11))
      .right(80, kFigure, percent_fit(s.hold, 8))
      .done();
}

// The view finds the pointer's session by arithmetic, not by reading the page: page pointer /
// kSessionRows, screen row 6 + pointer % kSessionRows. So the rows must keep the order of
// f.sessions, one row each, and the head must stay four rows under the title. With 17 to a page,
// session index 20 is on the second page at row 9.
std::vector<Page> session_pages(const StatisticsFigures& f) {
  PagedList list{
      .title = "1 Sessions",
      .head = {range_line(f),
               RowBuilder()
                   .right(48, kHeading, "Rolls or")
                   .right(59, kHeading, "Money")
                   .right(71, kHeading, "House")
                   .done(),
               RowBuilder()
                   .right(6, kHeading, "#")
                   .at(8, kHeading, "Started")
                   .at(25, kHeading, "Table")
                   .right(38, kHeading, "Length")
                   .right(48, kHeading, "games")
                   .right(59, kHeading, "bet")
                   .right(71, kHeading, "result")
                   .right(80, kHeading, "Hold")
                   .done(),
               rule_row()},
      .rows = {},
      .per_page = kSessionRows,
      .notes = {"Newest first. House result: what the players' banks lost (+) or won (-);",
                "hold: that per dollar bet. \x18 \x19 move the pointer, Return shows one session."},
      .when_empty = RowBuilder().at(8, kText, "No sessions yet.").done(),
  };
  for (const journal::SessionFigures& s : f.sessions) list.rows.push_back(session_row(f, s));
  std::vector<Page> pages = list_pages(std::move(list));
  number_titles(pages);
  return pages;
}

// ---- 2. Bets against their odds -----------------------------------------------------------------

// A one-session range played at one table: the other table's pages would only say "no play".
bool shows_table(const StatisticsFigures& f, std::string_view table) {
  // f.session is empty for all time and today, and also when the session asked for was not found;
  // both tables' pages are then shown.
  return !f.session || f.session->table == table;
}

PageRow bet_row(const journal::BetFigures& b) {
  RowBuilder row;
  // Twelve characters from column 2 end in 13, and the nine-column money figure ending in 23
  // starts at 15, so a long bet name cannot run into it.
  row.at(2, kName, b.kind.substr(0, 12));
  row.right(23, kFigure, money_fit(b.money_bet, 9))
      .right(30, kFigure, count_fit(b.decisions, 6))
      .right(41, result_colour(b.house_result), signed_money_fit(b.house_result, 10))
      .right(50, kFigure, percent_fit(b.hold, 8))
      .right(58, kText, percent_fit(b.theoretical_hold, 7));
  // Too few outcomes: no band and no verdict, but how many there are of how many needed.
  if (b.verdict != Verdict::too_few) row.right(67, kText, band_text(b.band, b.money_bet));
  switch (b.verdict) {
    case Verdict::luck: row.at(69, kGood, "luck"); break;
    case Verdict::look_at_this: row.at(69, kBad, "look at this"); break;
    case Verdict::no_play: row.at(69, kText, "no play"); break;
    // Starts at 60, in the space of the band left out above, and its 21 columns end in 80. The
    // other verdicts start at 69, under their heading.
    case Verdict::too_few: row.at(60, kText, too_few_text(b.outcomes, b.needed, 21)); break;
  }
  return row.done();
}

// Each table's bets on pages of their own, numbered together.
std::vector<Page> bet_pages(const StatisticsFigures& f) {
  std::vector<Page> pages;
  for (const std::string_view table : {"craps", "keno"}) {
    if (!shows_table(f, table)) continue;
    PagedList list{
        .title = "2 Bets against their odds",
        .head = {range_line(f),
                 RowBuilder()
                     .right(23, kHeading, "Money")
                     .right(30, kHeading, "Deci-")
                     .right(41, kHeading, "House")
                     .right(50, kHeading, "Hold")
                     .right(58, kHeading, "Hold in")
                     .right(67, kHeading, "Chance")
                     .done(),
                 RowBuilder()
                     .at(2, kHeading, table == "craps" ? "Craps bet" : "Keno card")
                     .right(23, kHeading, "bet")
                     .right(30, kHeading, "sions")
                     .right(41, kHeading, "result")
                     .right(50, kHeading, "so far")
                     .right(58, kHeading, "theory")
                     .right(67, kHeading, "band")
                     .at(69, kHeading, "Verdict")
                     .done(),
                 rule_row()},
        .rows = {},
        .per_page = 0,
        .notes = {"Chance band: two standard deviations of the hold, bets decided together as one.",
                  "Inside: luck; outside: look at this. n of m: rolls or games decided, needed."},
        .when_empty = std::nullopt,
    };
    // f.bets holds both tables' bets in one list; each pass picks out its own and keeps their
    // order.
    for (const journal::BetFigures& b : f.bets)
      if (b.table == table) list.rows.push_back(bet_row(b));
    for (Page& p : list_pages(std::move(list))) pages.push_back(std::move(p));
  }
  // Done after the loop, not inside it, or each table's pages would be counted apart.
  number_titles(pages);
  return pages;
}

// ---- 3. Dice and draws --------------------------------------------------------------------------

int verdict_colour(Verdict v) {
  return v == Verdict::look_at_this ? kBad : v == Verdict::luck ? kGood : kText;
}

// too_few and no_play have no word here: test_row returns with a sentence of its own before it
// asks for one.
std::string verdict_word(Verdict v) {
  return v == Verdict::look_at_this ? "look at this" : v == Verdict::luck ? "luck" : "";
}

// One test's row: `label` and its statistic, `about` it, p and the verdict. A test short of its
// sample of `counted` ("rolls", "games", "pairs") says so instead.
struct TestShown {
  // test_row and order_row fill this struct by position, so a field moved here must be moved there
  // as well.
  Verdict verdict;
  std::int64_t sample, needed;
  // Views are enough for these two because the callers pass literals; the statistic and the text
  // about it can be built for the one test, so they are owned strings.
  std::string_view counted, label;
  std::string statistic;
  std::string about;
  double p_value;
};

PageRow test_row(std::string_view name, const TestShown& t) {
  RowBuilder row;
  row.at(2, kName, name);
  if (t.verdict == Verdict::no_play) return row.at(14, kText, "nothing played").done();
  if (t.verdict == Verdict::too_few)
    return row
        .at(14, kText,
            "too few " + std::string(t.counted) + " (" + count_text(t.sample) + " of " +
                count_text(t.needed) + " needed)")
        .done();
  // Reached only by a test that was judged, so the p-value is never shown for a sample that is too
  // small. The text at 35 has 22 columns before the "p" at 57, and "games with >10 of 1-40" uses
  // all of them.
  row.at(14, kLabel, t.label)
      .then(kFigure, t.statistic)
      .at(35, kText, t.about)
      .at(57, kLabel, "p ")
      .then(kFigure, p_value_text(t.p_value))
      // "look at this" after the widest p ("< 0.0001") still ends in column 80.
      .at(68, verdict_colour(t.verdict), verdict_word(t.verdict));
  return row.done();
}

// A chi-square test of `what` ("rolls", "games").
PageRow test_row(std::string_view name, const journal::ChiSquare& t, std::string_view what) {
  return test_row(name, {t.verdict, t.sample, t.needed, what, "chi-square ",
                         decimal_text(t.statistic, 2),
                         std::to_string(t.degrees_of_freedom) + " degrees of freedom", t.p_value});
}

// A runs or serial test: `label` before its figure ("runs z ", "r "), `about` what it is of.
PageRow order_row(std::string_view name, const journal::OrderTest& t, std::string_view label,
                  int decimals, std::string_view about) {
  return test_row(name, {t.verdict, t.sample, t.needed, "pairs", label,
                         decimal_text(t.value, decimals), std::string(about), t.p_value});
}

// The page's one line on its family of tests.
std::string family_note(int tests) {
  if (tests == 0) return "No test has enough rolls or games yet to be judged.";
  // The 5% belongs to the whole family, not to each test: Holm's method keeps the chance of any
  // false alarm among fair tests at or below it, however many tests there are. That is where 1
  // page in 20 comes from.
  return std::to_string(tests) + (tests == 1 ? " test" : " tests") +
         " judged as one family at 5% (Holm): fair play trips one on 1 page in 20.";
}

Page dice_page(const StatisticsFigures& f) {
  const journal::DiceFigures& d = f.dice;
  Rows rows{range_line(f)};
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "Total")
                     .right(15, kHeading, "Rolled")
                     .right(25, kHeading, "Expected")
                     .right(34, kHeading, "Diff")
                     .at(42, kHeading, "Face")
                     .right(55, kHeading, "Die 1")
                     .right(65, kHeading, "Die 2")
                     .right(77, kHeading, "Expected")
                     .done());
  rows.push_back(rule_row());
  // Two tables share these rows: the totals on the left, and the faces of the dice on the right
  // for as long as there are faces.
  for (std::size_t i = 0; i < d.totals.labels.size(); ++i) {
    RowBuilder row;
    // Rolled less expected, so a total that came up too often has a positive difference: 30 rolled
    // against 27.5 expected gives 2.5.
    const double diff = static_cast<double>(d.totals.observed[i]) - d.totals.expected[i];
    row.right(6, kName, d.totals.labels[i])
        .right(15, kFigure, count_fit(d.totals.observed[i], 8))
        .right(25, kText, decimal_fit(d.totals.expected[i], 1, false, 9))
        .right(34, kText, decimal_fit(diff, 1, true, 8));
    // Both dice take their labels and expectation from die 1, since each roll throws both and
    // their fair counts agree. Die 2's counts must therefore be in the same order and as many.
    if (i < d.faces[0].labels.size()) {
      row.right(45, kName, d.faces[0].labels[i])
          .right(55, kFigure, count_fit(d.faces[0].observed[i], 9))
          .right(65, kFigure, count_fit(d.faces[1].observed[i], 9))
          .right(77, kText, decimal_fit(d.faces[0].expected[i], 1, false, 11));
    }
    rows.push_back(row.done());
  }
  // Three head rows and the eleven totals of two dice, 2 to 12, make 14. With fewer totals this
  // adds blank rows so that the tests stay in place; rows beyond 14 would be cut off.
  rows.resize(14);  // the tests from row 16
  rows.push_back(test_row("Totals", d.totals.test, "rolls"));
  rows.push_back(test_row("Die 1", d.faces[0].test, "rolls"));
  rows.push_back(test_row("Die 2", d.faces[1].test, "rolls"));
  rows.push_back(order_row("Runs", d.runs, "odd/even z ", 2, "totals odd or even"));
  rows.push_back(order_row("Serial", d.serial, "r ", 3, "consecutive totals"));
  // Two rows: a season's counts are too wide for one.
  rows.push_back(RowBuilder()
                     .at(2, kLabel, "Rolls ")
                     .then(kFigure, count_text(d.rolls))
                     .at(30, kLabel, "Longest hand ")
                     .then(kFigure, count_text(d.longest_hand) + (d.longest_hand == 1 ? " roll" : " rolls"))
                     .then(kText, d.longest_hand > 0 ? " (session " + std::to_string(d.longest_hand_session) + ")" : "")
                     .done());
  // With 14 rows above the tests, five tests and two rows of counts, this is row 21 of the body
  // and screen row 22, the last above the two notes. Another row here needs one taken out
  // elsewhere.
  rows.push_back(RowBuilder()
                     .at(2, kLabel, "Points made ")
                     .then(kFigure, count_text(d.points_made))
                     .then(kText, " of " + count_text(d.points_set) + " set")
                     .done());
  return page_with_notes(
      "3 Dice and draws: craps", std::move(rows),
      {"p: the chance that fair dice stray at least this far from what they should show.",
       family_note(d.family)});
}

Page draws_page(const StatisticsFigures& f) {
  const journal::DrawFigures& k = f.draws;
  Rows rows{range_line(f)};
  // The heading gives one expectation for all numbers because a fair draw favours none. front() on
  // an empty list is undefined, hence the 0.
  const double each = k.numbers.expected.empty() ? 0 : k.numbers.expected.front();
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "How often each number was drawn in ")
                     .then(kFigure, count_text(k.games))
                     .then(kHeading, " games; fair: about ")
                     .then(kFigure, decimal_text(each, 1))
                     .then(kHeading, " each")
                     .done());
  rows.push_back(rule_row());
  for (int r = 0; r < 8; ++r) {
    RowBuilder row;
    for (int c = 0; c < 10; ++c) {
      // Ten numbers to a row, each in 8 columns: index 27 is r 2 and c 7, its label ending in
      // column 59 and its count in 64. The last column's count ends in 80.
      const std::size_t i = static_cast<std::size_t>(r * 10 + c);
      // Leaves only the inner loop: a short or empty list still gives all eight rows, so the tests
      // below keep their place.
      if (i >= k.numbers.observed.size()) break;
      row.right(c * 8 + 3, kName, k.numbers.labels[i])
          .right(c * 8 + 8, kFigure, count_fit(k.numbers.observed[i], 4));
    }
    rows.push_back(row.done());
    // No blank row after the eighth: 3 head rows, 8 of numbers, 7 blank and 3 tests make 21, which
    // just fills the screen down to the notes.
    if (r < 7) rows.push_back({});
  }
  rows.push_back(test_row("Numbers", k.numbers.test, "games"));
  rows.push_back(order_row("Runs", k.runs, "low/high z ", 2, "games with >10 of 1-40"));
  rows.push_back(order_row("Serial", k.serial, "r ", 3, "consecutive game sums"));
  return page_with_notes("3 Dice and draws: keno", std::move(rows),
                         {"p: the chance that fair draws stray at least this far from even counts.",
                          family_note(k.family)});
}

// ---- 4. Players ---------------------------------------------------------------------------------

std::vector<Page> player_pages(const StatisticsFigures& f) {
  PagedList list{
      .title = "4 Players",
      .head = {range_line(f),
               RowBuilder()
                   .at(2, kHeading, "Name")
                   .at(14, kHeading, "Table")
                   .right(32, kHeading, "Sessions")
                   .right(48, kHeading, "Rolls or games")
                   .right(62, kHeading, "Money bet")
                   .right(76, kHeading, "Net result")
                   .done(),
               rule_row()},
      .rows = {},
      .per_page = kPlayerRows,
      .notes = {"By table, then name. Net result: the player's own, + when the player won."},
      .when_empty = RowBuilder().at(2, kText, "No named player in this range.").done(),
  };
  // A name is cut to 11 characters, columns 2 to 12, which keeps column 13 blank before the table.
  for (const journal::PlayerFigures& pl : f.players) {
    list.rows.push_back(
        RowBuilder()
            .at(2, kName, screen_text(pl.name).substr(0, 11))
            .at(14, kText, screen_text(pl.table).substr(0, 5))
            .right(32, kFigure, count_fit(pl.sessions, 12))
            .right(48, kFigure, count_fit(pl.plays, 15))
            .right(62, kFigure, money_fit(pl.money_bet, 13))
            .right(76, result_colour(pl.net_result), signed_money_fit(pl.net_result, 13))
            .done());
  }
  std::vector<Page> pages = list_pages(std::move(list));
  number_titles(pages);
  return pages;
}

// ---- 5. Charts ----------------------------------------------------------------------------------

constexpr int kChartWidth = 70, kChartHeight = 16, kBarWidth = 50;

Page result_chart_page(const StatisticsFigures& f) {
  const auto& series = f.result_series;
  Rows rows{range_line(f)};
  // series_over_plays is asked first because f.session may be empty. A one-session range whose
  // session was not found is worded as rolls.
  const std::string what =
      !f.series_over_plays ? "House result to date over the sessions, oldest first"
      : f.session && f.session->table == "keno" ? "House result to date over the session's games"
                                                : "House result to date over the session's rolls";
  rows.push_back(RowBuilder().at(2, kHeading, what).done());
  rows.push_back({});
  std::vector<double> values;
  for (const journal::SeriesPoint& p : series) values.push_back(p.y);
  for (ChartRow& r : running_chart(values, kChartWidth, kChartHeight)) rows.push_back(std::move(r));
  if (series.empty()) {
    // Replaces a row inside the empty chart. Three rows stand above the chart, so index 10 is its
    // eighth row, and running_chart must return at least eight rows even for no values.
    rows[10] = RowBuilder().at(30, kText, "Nothing played in this range.").done();
  } else {
    const std::string unit = !f.series_over_plays ? "session "
                             : f.session && f.session->table == "keno" ? "game "
                                                                        : "roll ";
    // The ends are labelled with the points' own x and not with their place in the series, which
    // holds at most kChartPoints points however long the session was. front() and back() need a
    // point, which the test above ensures.
    rows.push_back(RowBuilder()
                       .at(10, kLabel, unit + std::to_string(series.front().x))
                       .right(79, kLabel, unit + std::to_string(series.back().x))
                       .done());
    rows.push_back(RowBuilder()
                       .at(10, kLabel, "At the end: ")
                       .then(result_colour(series.back().y), signed_money_text(series.back().y))
                       .done());
  }
  return page_with_notes("5 Charts: the house result", std::move(rows),
                         {"Above the line the house is ahead, below it the players are."});
}

Page histogram_page(const StatisticsFigures& f) {
  const journal::CountTest& totals = f.dice.totals;
  Rows rows{range_line(f)};
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "Dice totals against their expectation, ")
                     .then(kFigure, count_text(f.dice.rolls))
                     .then(kHeading, " rolls")
                     .right(67, kHeading, "Rolled")
                     .right(78, kHeading, "Expected")
                     .done());
  rows.push_back(rule_row());
  // The counts are copied into doubles so that histogram_rows can set them against the
  // expectations on one scale.
  std::vector<double> observed(totals.observed.begin(), totals.observed.end());
  std::vector<ChartRow> bars = histogram_rows(totals.labels, observed, totals.expected, kBarWidth);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // Bars differ in length, so the columns already used are counted from the runs' text; the
    // figures after them could not line up otherwise.
    int width = 0;
    for (const PageRun& run : bars[i]) width += static_cast<int>(run.text.size());
    // Pads the bar to 57 columns: one of 40 gets 17 blanks. A bar already longer gets none;
    // without the max, a negative number would turn into a huge size in the cast.
    bars[i].push_back({kText, std::string(static_cast<std::size_t>(std::max(0, 57 - width)), ' ')});
    // This builder counts columns from its own start, not from the screen's edge. Put after 57
    // columns, its 10 and 21 come out at 67 and 78, where the headings "Rolled" and "Expected"
    // end.
    for (PageRun& run : RowBuilder()
                            .right(10, kFigure, count_fit(totals.observed[i], 9))
                            .right(21, kText, decimal_fit(totals.expected[i], 1, false, 10))
                            .done())
      bars[i].push_back(std::move(run));
    rows.push_back(std::move(bars[i]));
  }
  return page_with_notes(
      "5 Charts: dice totals", std::move(rows),
      {"\xDB rolled, up to the expectation   \xB0 short of it   yellow \xDB beyond it"});
}

}  // namespace

// The one page shown when there is nothing to read: none yet, the journal off, or unreadable
// (`why` says which, so the title must fit all three).
Page no_journal_page(const std::string& why) {
  // Nine blank rows under the title put the message on screen row 11, about the middle.
  Rows rows(9);
  rows.push_back(RowBuilder().centred(1, 80, kHeading, why).done());
  rows.push_back({});
  rows.push_back(RowBuilder()
                     .centred(1, 80, kText, "The tables write their play to the journal as they go;")
                     .done());
  rows.push_back(RowBuilder()
                     .centred(1, 80, kText, "its figures appear here after the first roll or game.")
                     .done());
  return page_with_notes("No figures to show", std::move(rows), {});
}

// Builds the whole book anew from the figures, so page numbers held from an earlier book may no
// longer fit. The view finds its place again through part_first after each rebuild.
StatisticsBook statistics_pages(const StatisticsFigures& figures) {
  StatisticsBook book;
  const auto add = [&](int part, std::vector<Page> pages) {
    // Taken before the part's pages are added, so it is the index of the first of them: two
    // session pages and two bet pages give 0, 2 and 4 for the first three parts. Parts must be
    // added in ascending order, because the view finds a page's part by walking up these numbers.
    // A part without pages starts where the next one does.
    book.part_first[static_cast<std::size_t>(part)] = static_cast<int>(book.pages.size());
    for (Page& p : pages) book.pages.push_back(std::move(p));
  };
  // A part whose figures are not there yet stands as one page, until it is shown.
  const auto part = [&](int n, const char* title, auto build) {
    // The builder is not run for a part still to be gathered: its empty figures would read as if
    // nothing had been played.
    if (figures.gathered[static_cast<std::size_t>(n)]) {
      add(n, build());
    } else {
      add(n, {page_with_notes(title, {range_line(figures)}, {})});
    }
  };
  // The titles given here are for the bare page only. The builders set their own, so a part
  // renamed here must be renamed there too.
  part(0, "1 Sessions", [&] { return session_pages(figures); });
  part(1, "2 Bets against their odds", [&] { return bet_pages(figures); });
  // A one-session range gets the page of its own table only; the other ranges get both, craps
  // first.
  part(2, "3 Dice and draws", [&] {
    std::vector<Page> pages;
    if (shows_table(figures, "craps")) pages.push_back(dice_page(figures));
    if (shows_table(figures, "keno")) pages.push_back(draws_page(figures));
    return pages;
  });
  part(3, "4 Players", [&] { return player_pages(figures); });
  // The second chart reads f.dice, which gather_part fetches for the charts part too when the dice
  // part is not there, so this part can be shown without it.
  part(4, "5 Charts", [&] { return std::vector{result_chart_page(figures), histogram_page(figures)}; });
  return book;
}

}  // namespace felt
