// The HTML report; see report_html.h. The page is built as one string from the gathered figures
// (the same figures and the same spelling of them as the lobby's pages), then written whole.
#include "lobby/report_html.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <set>

#include "journal/journal.h"
#include "lobby/figure_text.h"

namespace felt {
namespace {

using journal::Verdict;

// Builds a self-contained HTML page of play statistics and puts it on disk in one step.
// write_report opens the journal, gathers one set of figures for all time and one for each of a
// limited number of played sessions, and hands them to report_html; a set without a session is the
// all-time part. Sections are assembled from small string builders: Table for rows, cell and
// text_at for escaped text, line and legend for the charts. These return finished markup, so text
// is escaped once, where it enters. The journal is read and the page complete before a file is
// created.
constexpr std::string_view kStyle = R"css(
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#111;background:#fff;
  max-width:62rem;margin:1rem auto;padding:0 1rem;line-height:1.4}
h1{font-size:1.5rem;margin-bottom:.25rem}
h2{font-size:1.25rem;border-bottom:2px solid #1b7a3a;margin-top:2.5rem}
h3{font-size:1.05rem;margin:1.25rem 0 .25rem}
p.note{color:#555;font-size:.9rem;margin:.25rem 0}
.scroll{overflow-x:auto;-webkit-overflow-scrolling:touch}
table{border-collapse:collapse;margin:.25rem 0;font-variant-numeric:tabular-nums}
th,td{padding:.2rem .55rem;border-bottom:1px solid #ddd;text-align:right;white-space:nowrap}
th{background:#f2f5f2;font-weight:600}
th:first-child,td:first-child{text-align:left;position:sticky;left:0;background:#fff}
thead th:first-child{background:#f2f5f2}
.tables{display:flex;flex-wrap:wrap;gap:0 1.5rem;align-items:flex-start}
td.text{text-align:left}
.up,.luck{color:#176b2c}
.down,.look{color:#b00020}
.look{font-weight:700}
figure{margin:.75rem 0}
figcaption{font-weight:600;font-size:.95rem}
p.headline{font-size:1.05rem;margin:.25rem 0 .5rem}
svg{display:block;width:100%;max-width:40rem;height:auto;margin:.25rem 0}
svg text{font-size:11px;fill:#333}
svg text.last{font-weight:700;fill:#1b7a3a}
.small svg{max-width:30rem}
svg .axis,svg .zero{stroke:#888;stroke-width:1}
svg .line{fill:none;stroke:#1b7a3a;stroke-width:1.5}
svg .point{fill:#1b7a3a}
svg .bar{fill:#4a90c8}
svg .expected{stroke:#d07000;stroke-width:3}
nav ul{columns:2;padding-left:1.25rem}
@media (max-width:40rem){
  body{padding:0 .5rem;font-size:.92rem}
  th,td{padding:.15rem .3rem}
  nav ul{columns:1}
}
@media print{
  body{max-width:none;margin:0;font-size:10pt}
  nav{display:none}
  section{break-before:page}
  .scroll{overflow:visible}
  tr,svg{break-inside:avoid}
  a{color:inherit;text-decoration:none}
}
)css";

// Writes one element: <tag class="..">text</tag>, the text escaped.
std::string cell(std::string_view tag, std::string_view text, std::string_view css = {}) {
  // Only the text is escaped. Tag and class go in as given, so they have to be the program's own
  // words.
  std::string out = "<" + std::string(tag);
  if (!css.empty()) out += " class=\"" + std::string(css) + "\"";
  return out + ">" + html_escaped(text) + "</" + std::string(tag) + ">";
}

// The band as the pages spell it, its plus-minus sign in UTF-8 instead of the PC's character.
std::string html_band(double band, double money_bet) {
  // The sign is one byte in the PC's character set but two in UTF-8, and a lone F1 byte would be
  // invalid in a page declared as UTF-8. A band that starts with something else passes unchanged.
  std::string text = band_text(band, money_bet);
  if (text[0] == '\xF1') text.replace(0, 1, "\u00B1");
  return text;
}

// Amounts within half a cent of zero get no colour: 0.004 stays plain, 0.01 is up and -0.01 is
// down.
std::string result_class(double v) { return v > 0.005 ? "up" : v < -0.005 ? "down" : ""; }

// Collects a table's markup as it goes. Call row() before the cells of a row: td and raw append to
// whatever is open. Closing tags are left until the next row() or html(), so a caller does not end
// a row itself.
class Table {
 public:
  Table(std::string css, std::initializer_list<std::string_view> heads) : css_(std::move(css)) {
    rows_ += "<thead><tr>";
    for (std::string_view h : heads) rows_ += cell("th", h);
    rows_ += "</tr></thead><tbody>";
  }
  Table& row() {
    // Ends the row before; the first call has none to end.
    if (open_) rows_ += "</tr>";
    rows_ += "<tr>";
    open_ = true;
    return *this;
  }
  Table& td(std::string_view text, std::string_view css = {}) {
    rows_ += cell("td", text, css);
    return *this;
  }
  // For markup that is already finished, such as a link or a row head. Nothing is escaped here, so
  // plain text belongs in td.
  Table& raw(const std::string& html) {
    rows_ += html;
    return *this;
  }
  // Adds the closing tags to the result and not to rows_, so calling it changes nothing and more
  // rows could still follow.
  std::string html() const {
    return "<div class=\"scroll\"><table class=\"" + css_ + "\">" + rows_ + (open_ ? "</tr>" : "") +
           "</tbody></table></div>\n";
  }

 private:
  std::string css_;
  std::string rows_;
  // True from the first row() on: the last row begun still lacks its closing tag.
  bool open_ = false;
};

std::string number(double v) { return decimal_text(v, 2); }

// ---- the tables ---------------------------------------------------------------------------------

// One row per session that was played, its number linking to its part below when it has one.
std::string sessions_table(const std::vector<const journal::SessionFigures*>& list,
                           const std::set<std::int64_t>& with_part) {
  Table t("sessions", {"#", "Started", "Table", "Length", "Rolls or games", "Money bet",
                       "House result", "Hold"});
  for (const journal::SessionFigures* s : list) {
    const std::string id = std::to_string(s->id);
    // A link is written only for ids in the set, because only those sessions get a section with
    // that anchor; others show the bare number.
    t.row().raw(with_part.count(s->id) != 0
                    ? "<td><a href=\"#session-" + id + "\">" + id + "</a></td>"
                    : cell("td", id));
    t.td(local_date_time_text(s->started_at), "text")
        .td(s->table, "text")
        .td(duration_text(s->length_seconds))
        .td(count_text(s->plays))
        .td(money_text(s->money_bet))
        .td(signed_money_text(s->house_result), result_class(s->house_result))
        .td(percent_text(s->hold));
  }
  return t.html();
}

// The verdict first: on a phone's narrow screen it is the column that stays in view.
void verdict_cell(Table& t, Verdict v, std::int64_t sample, std::int64_t needed,
                  std::string_view what) {
  // Each case adds exactly one cell. A new verdict without a case here would add none, and the
  // rest of its row would shift one column to the left.
  switch (v) {
    case Verdict::luck: t.td("luck", "luck text"); break;
    case Verdict::look_at_this: t.td("look at this", "look text"); break;
    case Verdict::no_play: t.td("nothing played", "text"); break;
    // Says how far the sample is from enough: 120 rolls where 500 are needed reads "too few rolls
    // (120 of 500 needed)".
    case Verdict::too_few:
      t.td("too few " + std::string(what) + " (" + count_text(sample) + " of " +
               count_text(needed) + " needed)",
           "text");
      break;
  }
}

// The kinds of one table that were decided at least once.
std::string bets_table(const std::vector<journal::BetFigures>& bets, std::string_view table) {
  Table t(std::string("bets ") + std::string(table),
          {"Verdict", table == "keno" ? "Keno card" : "Craps bet", "Money bet", "Decisions",
           "House result", "Hold so far", "Hold in theory", "Chance band"});
  bool any = false;
  for (const journal::BetFigures& b : bets) {
    // The list is filtered here, so a caller can pass the bets of both tables together.
    if (b.table != table || b.verdict == Verdict::no_play) continue;
    any = true;
    t.row();
    verdict_cell(t, b.verdict, b.outcomes, b.needed, table == "keno" ? "games" : "rolls");
    t.td(b.kind, "text")
        .td(money_text(b.money_bet))
        .td(count_text(b.decisions))
        .td(signed_money_text(b.house_result), result_class(b.house_result))
        .td(percent_text(b.hold))
        .td(percent_text(b.theoretical_hold))
        .td(b.verdict == Verdict::too_few ? "--" : html_band(b.band, b.money_bet));
  }
  // With no row added, the heads alone are not shown: the result is empty.
  return any ? t.html() : "";
}

std::string count_table(std::string css, std::string_view what, const journal::CountTest& c) {
  Table t(std::move(css), {what, "Observed", "Expected", "Difference"});
  // Labels, observed and expected counts run in parallel; the number of labels sets the length for
  // all three.
  for (std::size_t i = 0; i < c.labels.size(); ++i) {
    // The plus sign below follows the rounding to one decimal: a difference of 0.04 gets none,
    // 0.06 does.
    const double diff = static_cast<double>(c.observed[i]) - c.expected[i];
    t.row()
        .td(c.labels[i])
        .td(count_text(c.observed[i]))
        .td(decimal_text(c.expected[i], 1))
        .td((diff > 0.05 ? "+" : "") + decimal_text(diff, 1));
  }
  return t.html();
}

// A test without a valid sample shows no figures, only why.
void test_row(Table& t, std::string_view name, const journal::ChiSquare& c, std::string_view what) {
  // Just these two verdicts come from a test that was carried out; with the others the statistic
  // and p show as "--".
  const bool shown = c.verdict == Verdict::luck || c.verdict == Verdict::look_at_this;
  t.row();
  verdict_cell(t, c.verdict, c.sample, c.needed, what);
  t.td(name, "text")
      .td(shown ? "chi-square " + number(c.statistic) + ", " +
                      std::to_string(c.degrees_of_freedom) + " degrees of freedom"
                : "--",
          "text")
      .td(shown ? p_value_text(c.p_value) : "--");
}

// The counterpart of test_row for tests on the order of results. The statistic argument is the
// prefix put before the value: "z " with 2 decimals turns 1.234 into "z 1.23".
void order_row(Table& t, std::string_view name, const journal::OrderTest& o,
               std::string_view statistic, int decimals) {
  const bool shown = o.verdict == Verdict::luck || o.verdict == Verdict::look_at_this;
  t.row();
  verdict_cell(t, o.verdict, o.sample, o.needed, "pairs");
  t.td(name, "text")
      .td(shown ? std::string(statistic) + decimal_text(o.value, decimals) : "--", "text")
      .td(shown ? p_value_text(o.p_value) : "--");
}

std::string keno_numbers_table(const journal::CountTest& c) {
  Table t("keno-numbers", {"", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10"});
  // Ten to a row, so that row head plus column head gives the position counted from 1: index 36
  // falls in row 30 under +7, which reads as 37. If the count is not a multiple of ten, the last
  // row just has fewer cells.
  for (std::size_t r = 0; r * 10 < c.labels.size(); ++r) {
    t.row().raw(cell("th", std::to_string(r * 10)));
    for (std::size_t i = r * 10; i < c.labels.size() && i < r * 10 + 10; ++i)
      t.td(count_text(c.observed[i]));
  }
  return t.html();
}

// The colour follows the sign of the player's net result, where the session and bet tables colour
// by the house result.
std::string players_table(const std::vector<journal::PlayerFigures>& players) {
  Table t("players", {"Name", "Table", "Sessions", "Rolls or games", "Money bet", "Net result"});
  for (const journal::PlayerFigures& p : players) {
    t.row()
        .td(p.name, "text")
        .td(p.table, "text")
        .td(count_text(p.sessions))
        .td(count_text(p.plays))
        .td(money_text(p.money_bet))
        .td(signed_money_text(p.net_result), result_class(p.net_result));
  }
  return t.html();
}

// ---- the charts ---------------------------------------------------------------------------------

constexpr double kWidth = 640, kHeight = 240, kLeft = 72, kRight = 64, kTop = 26, kBottom = 30;

// The sizes are drawing units: the style sheet scales the chart to the width of the page. The
// caller has to append the closing svg tag. The label is escaped because it sits inside an
// attribute.
std::string svg_open(std::string_view css, std::string_view label) {
  return "<svg class=\"chart " + std::string(css) + "\" viewBox=\"0 0 " + number(kWidth) + " " +
         number(kHeight) + "\" role=\"img\" aria-label=\"" + html_escaped(label) +
         "\" xmlns=\"http://www.w3.org/2000/svg\">";
}

// A chart under its title, as a figure.
std::string figure(std::string_view title, const std::string& svg) {
  // Takes a complete drawing, closing tag included, and inserts it as it is; only the title is
  // escaped.
  return "<figure>" + cell("figcaption", title) + svg + "</figure>\n";
}

// In SVG, y is the baseline of the text, not its middle. That is why callers add 4 to centre an
// 11-pixel label on a line. The anchor says whether x is the start, middle or end of the text.
std::string text_at(double x, double y, std::string_view anchor, std::string_view text,
                    std::string_view css = {}) {
  return "<text" + (css.empty() ? std::string() : " class=\"" + std::string(css) + "\"") + " x=\"" +
         number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" + std::string(anchor) + "\">" +
         html_escaped(text) + "</text>";
}

std::string line(std::string_view css, double x1, double y1, double x2, double y2) {
  return "<line class=\"" + std::string(css) + "\" x1=\"" + number(x1) + "\" y1=\"" + number(y1) +
         "\" x2=\"" + number(x2) + "\" y2=\"" + number(y2) + "\"/>";
}

// The legend along the top: each mark drawn as the chart draws it, then its meaning.
std::string legend(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string svg = "<g class=\"legend\">";
  double x = kLeft;
  for (const auto& [mark, meaning] : entries) {
    if (mark == "line") svg += line("line", x, 10, x + 18, 10);
    if (mark == "bar")
      svg += "<rect class=\"bar\" x=\"" + number(x + 4) + "\" y=\"3\" width=\"10\" height=\"14\"/>";
    if (mark == "expected") svg += line("expected", x, 10, x + 18, 10);
    svg += text_at(x + 24, 14, "start", meaning);
    // The text width is estimated at 6.2 units a character, as nothing here can measure it. The 40
    // covers the 24 up to the text and a gap of 16: after "rolled" the next mark moves on by 77.2
    // units, from 72 to 149.2.
    x += 40 + 6.2 * static_cast<double>(meaning.size());
  }
  return svg + "</g>";
}

// The house result to date: a line through one dot per roll, game or session, its last value
// written beside its last dot.
std::string result_chart(const StatisticsFigures& f) {
  // Points are joined in the order of the series, and the scale is fitted to their values.
  const auto& series = f.result_series;
  // A series that does not run over plays has one point per session; otherwise the session's table
  // decides between game and roll, with roll when there is no session.
  const std::string unit = !f.series_over_plays                      ? "session"
                           : f.session && f.session->table == "keno" ? "game"
                                                                     : "roll";
  const std::string title = !f.series_over_plays ? "House result to date, session by session"
                                                 : "House result to date, " + unit + " by " + unit;
  std::string svg = svg_open("result", title);
  // Both limits start at 0, so the zero line lies inside the plot even when all values are on one
  // side of it.
  double lo = 0, hi = 0;
  for (const journal::SeriesPoint& p : series) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  // As lo is at most 0 and hi at least 0, they are equal only when both are 0: an empty or
  // entirely flat series. Opening the range to 1 keeps y_of from dividing by zero.
  if (hi == lo) hi = lo + 1;
  const double plot_w = kWidth - kLeft - kRight, plot_h = kHeight - kTop - kBottom;
  const auto x_of = [&](std::size_t i) {
    // Spaced by position and not by the point's own number, so gaps in the numbering take no room.
    // Three points land at 72, 324 and 576. A lone point goes in the middle, as the division by
    // size minus one would fail.
    return series.size() < 2 ? kLeft + plot_w / 2 : kLeft + plot_w * static_cast<double>(i) / static_cast<double>(series.size() - 1);
  };
  // SVG's y grows downwards, so hi maps to the top of the plot at 26 and lo to the bottom at 210.
  // With lo -50 and hi 150, zero lies at 26 + 184 * 150 / 200 = 164.
  const auto y_of = [&](double v) { return kTop + plot_h * (hi - v) / (hi - lo); };
  svg += legend({{"line", "house result to date (above 0: the house is ahead)"}});
  svg += line("axis", kLeft, kTop, kLeft, kTop + plot_h);
  svg += line("zero", kLeft, y_of(0), kLeft + plot_w, y_of(0));
  svg += text_at(kLeft - 6, y_of(hi) + 4, "end", money_text(hi));
  svg += text_at(kLeft - 6, y_of(0) + 4, "end", "0");
  // Skipped when nothing fell below zero, since this label would then cover the "0".
  if (lo < 0) svg += text_at(kLeft - 6, y_of(lo) + 4, "end", money_text(lo));
  // front() and back() need at least one point; an empty series still gets its axes and legend.
  if (!series.empty()) {
    svg += text_at(kLeft, kHeight - 8, "start", unit + " " + std::to_string(series.front().x));
    svg +=
        text_at(kLeft + plot_w, kHeight - 8, "end", unit + " " + std::to_string(series.back().x));
    std::string points;
    for (std::size_t i = 0; i < series.size(); ++i)
      points += (i ? " " : "") + number(x_of(i)) + "," + number(y_of(series[i].y));
    svg += "<polyline class=\"line\" points=\"" + points + "\"/>";
    // Smaller dots above 100 points, where the larger ones would run into each other.
    const double r = series.size() > 100 ? 1.2 : 2.5;
    for (std::size_t i = 0; i < series.size(); ++i)
      svg += "<circle class=\"point\" cx=\"" + number(x_of(i)) + "\" cy=\"" +
             number(y_of(series[i].y)) + "\" r=\"" + number(r) + "\"/>";
    const double last = series.back().y;
    // Written in the right margin, which kRight keeps free for it.
    svg += text_at(kLeft + plot_w + 4, y_of(last) + 4, "start", signed_money_text(last), "last");
  }
  return figure(title, svg + "</svg>");
}

// One bar per dice total, with a mark across it at the count fair dice would give.
std::string histogram_chart(const journal::CountTest& c) {
  const std::string title = "Dice totals against what fair dice give";
  std::string svg = svg_open("histogram", title);
  double most = 0;
  // The scale covers the expected counts as well as the observed ones, so a mark above its bar
  // still falls inside the plot.
  for (std::size_t i = 0; i < c.labels.size(); ++i)
    most = std::max({most, static_cast<double>(c.observed[i]), c.expected[i]});
  // Without any counts the scale would be 0 and y_of would divide by it.
  if (most <= 0) most = 1;
  const double plot_w = kWidth - kLeft - kRight, plot_h = kHeight - kTop - kBottom;
  // The lower limit of 1 avoids a division by zero when there are no labels. Eleven labels get
  // about 45.8 units each.
  const double slot = plot_w / static_cast<double>(std::max<std::size_t>(1, c.labels.size()));
  const auto y_of = [&](double v) { return kTop + plot_h * (1 - v / most); };
  svg += legend({{"bar", "rolled"}, {"expected", "what fair dice give on average"}});
  svg += line("axis", kLeft, kTop + plot_h, kLeft + plot_w, kTop + plot_h);
  svg += text_at(kLeft - 6, kTop + 4, "end", count_text(static_cast<std::int64_t>(most)));
  svg += text_at(kLeft - 6, kTop + plot_h + 4, "end", "0");
  for (std::size_t i = 0; i < c.labels.size(); ++i) {
    const double x = kLeft + slot * static_cast<double>(i);
    // The rectangle starts at the top of the bar, and its height is what is left down to the axis:
    // a count of 0 gives a height of 0.
    const double top = y_of(static_cast<double>(c.observed[i]));
    // The bar fills the middle 70% of its slot. The mark below spans 84% and is drawn after it, so
    // it stays visible across the bar and on both sides.
    svg += "<rect class=\"bar\" x=\"" + number(x + slot * 0.15) + "\" y=\"" + number(top) +
           "\" width=\"" + number(slot * 0.7) + "\" height=\"" + number(kTop + plot_h - top) + "\"/>";
    svg += line("expected", x + slot * 0.08, y_of(c.expected[i]), x + slot * 0.92, y_of(c.expected[i]));
    svg += text_at(x + slot / 2, kHeight - 12, "middle", c.labels[i]);
  }
  return figure(title, svg + "</svg>");
}

// ---- the parts ----------------------------------------------------------------------------------

std::string part_title(const journal::SessionFigures* s) {
  return "Session " + std::to_string(s->id) + ": " + s->table + ", " + local_date_time_text(s->started_at);
}

// The figures one table's play gives: its bets, its dice or draws, its tests as one family.
std::string table_html(const StatisticsFigures& f, std::string_view table, bool counts) {
  std::string html;
  const bool craps = table == "craps";
  // An empty result lets all_time_html append both tables without asking which was played. Any
  // name but "craps" is treated as keno.
  if (craps ? f.dice.rolls == 0 : f.draws.games == 0) return html;
  html += cell("h3", craps ? "Craps bets against their odds" : "Keno cards against their odds");
  html += bets_table(f.bets, table);

  // The count tables appear only where the caller asks for them, which the all-time part does and
  // a session's part does not. The tests further down are written either way.
  if (counts && craps) {
    html += cell("h3", "Dice") + "<div class=\"tables\">" +
            count_table("dice-totals", "Total", f.dice.totals) +
            count_table("dice-faces die-1", "Die 1", f.dice.faces[0]) +
            count_table("dice-faces die-2", "Die 2", f.dice.faces[1]) + "</div>\n";
    html += cell("p", "Rolls " + count_text(f.dice.rolls) + "; longest hand " +
                          count_text(f.dice.longest_hand) + (f.dice.longest_hand == 1 ? " roll" : " rolls") +
                          "; points made " +
                          count_text(f.dice.points_made) + " of " + count_text(f.dice.points_set) + ".",
                 "note dice-summary");
  }
  if (counts && !craps) {
    html += cell("h3", "Keno draws: how often each number was drawn") + keno_numbers_table(f.draws.numbers);
    html += cell("p", "Games " + count_text(f.draws.games) + ".", "note");
  }
  Table tests(craps ? "tests dice-tests" : "tests draw-tests",
              {"Verdict", "Test", "Statistic", "p"});
  // The size of the family comes with the figures; it is not counted from the rows written here.
  int family = 0;
  if (craps) {
    test_row(tests, "Dice totals", f.dice.totals.test, "rolls");
    test_row(tests, "Die 1", f.dice.faces[0].test, "rolls");
    test_row(tests, "Die 2", f.dice.faces[1].test, "rolls");
    order_row(tests, "Runs of odd and even totals", f.dice.runs, "z ", 2);
    // A correlation lies between -1 and 1, so it gets a third decimal where z has two.
    order_row(tests, "Serial correlation of totals", f.dice.serial, "r ", 3);
    family = f.dice.family;
  } else {
    test_row(tests, "Keno numbers", f.draws.numbers.test, "games");
    order_row(tests, "Runs of low and high games", f.draws.runs, "z ", 2);
    order_row(tests, "Serial correlation of game sums", f.draws.serial, "r ", 3);
    family = f.draws.family;
  }
  html += cell("h3", craps ? "Are the dice fair?" : "Are the draws fair?") + tests.html();
  html += cell("p",
               std::to_string(family) + (family == 1 ? " test" : " tests") +
                   " judged as one family at 5% (Holm's step-down): fair " +
                   (craps ? "dice" : "draws") + " trip one in about 1 report in 20.",
               "note family");
  return html;
}

// All time: the sessions in one table, then every figure of the whole journal.
std::string all_time_html(const StatisticsFigures& f, const std::set<std::int64_t>& with_part) {
  std::string html = "<section id=\"all-time\">\n" + cell("h2", "All time") + "\n";
  std::vector<const journal::SessionFigures*> played;
  std::string empty;
  std::int64_t rolls = 0, games = 0;
  double bet = 0, house = 0;
  for (const journal::SessionFigures& s : f.sessions) {
    // Sessions without play are kept out of the table and the totals, and are named together in
    // one note.
    if (s.plays == 0) {
      empty += (empty.empty() ? "" : ", ") + std::to_string(s.id);
      continue;
    }
    // Points into f.sessions, which must stay unchanged until sessions_table has run.
    played.push_back(&s);
    (s.table == "keno" ? games : rolls) += s.plays;
    bet += s.money_bet;
    house += s.house_result;
  }
  // The hold is house result over money bet: 50 on 2000 is 0.025. With nothing bet that would
  // divide by zero, so the bracket is left out.
  html += cell("p",
               count_text(static_cast<std::int64_t>(played.size())) +
                   (played.size() == 1 ? " session played: " : " sessions played: ") +
                   count_text(rolls) + " rolls, " + count_text(games) + " games, $" +
                   money_text(bet) + " bet, house result " + signed_money_text(house) +
                   (bet != 0 ? " (hold " + percent_text(house / bet) + ")" : "") + ".",
               "headline");
  html += cell("h3", "Sessions") + sessions_table(played, with_part);
  if (!empty.empty()) html += cell("p", "Nothing played in session " + empty + ".", "note empty");
  html += cell("p",
               "House result: what the players' banks lost (+) or won (-); hold: that per dollar "
               "bet. Chance band: two standard deviations of the hold, bets one roll or game "
               "decides together counted as one; inside it the difference from theory is luck.",
               "note");
  html += table_html(f, "craps", true) + table_html(f, "keno", true);
  if (!f.players.empty()) html += cell("h3", "Players") + players_table(f.players);
  html += cell("h3", "Charts") + result_chart(f);
  // The result chart is drawn regardless, but the dice chart has nothing to compare without a
  // roll.
  if (f.dice.rolls > 0) html += histogram_chart(f.dice.totals);
  return html + "</section>\n";
}

// One session: what was played in it.
std::string session_html(const StatisticsFigures& f) {
  // Only for a part that holds a session: it is dereferenced unchecked, and report_html tests it
  // first.
  const journal::SessionFigures& s = *f.session;
  // This id is the target of the links in sessions_table, so the two spellings have to stay the
  // same.
  std::string html =
      "<section id=\"session-" + std::to_string(s.id) + "\">\n" + cell("h2", part_title(&s)) + "\n";
  html += cell("p",
               count_text(s.plays) + (s.table == "keno" ? " games" : " rolls") + " in " +
                   duration_text(s.length_seconds) + ", $" + money_text(s.money_bet) +
                   " bet, house result " + signed_money_text(s.house_result) +
                   (s.hold ? " (hold " + percent_text(s.hold) + ")" : "") + ".",
               "headline");
  html += table_html(f, s.table, false);
  if (!f.players.empty()) html += cell("h3", "Players") + players_table(f.players);
  // The wrapper's class makes the style sheet draw the chart narrower than in the all-time part.
  html += "<div class=\"small\">" + result_chart(f) + "</div>";
  return html + "</section>\n";
}

std::string local_now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // The variant that fills a caller's struct instead of a shared static one.
  localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
  return buffer;
}

}  // namespace

// Works byte by byte in one pass, so an ampersand it writes is not escaped again. Quotes are
// covered too, which makes the result fit for attribute values such as the chart labels. Bytes
// from 0x80 up pass unchanged, so the text is expected to be UTF-8 already.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t':
      case '\n':
      case '\r': out += c; break;
      default:
        // Other control codes have no place in an HTML page: the replacement character.
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
          out += "\uFFFD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string report_html(const std::vector<StatisticsFigures>& parts, const std::string& journal_name,
                        const std::string& written_at) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>felt statistics</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  html += cell("h1", "felt: statistics of the journal of play") + "\n";
  html += cell("p", "Journal " + journal_name + ", written " + written_at + "; times are local.",
               "note") +
          "\n";
  // Collected before any section is written, because the all-time table links forward to sections
  // that come later.
  std::set<std::int64_t> with_part;
  for (const StatisticsFigures& f : parts)
    if (f.session && f.session->plays > 0) with_part.insert(f.session->id);
  for (const StatisticsFigures& f : parts) {
    // Uses the same set as the links, so a session is linked exactly when its section is written;
    // a part with nothing played is dropped from both.
    if (!f.session) html += all_time_html(f, with_part);
    else if (with_part.count(f.session->id) != 0) html += session_html(f);
  }
  return html + "</body>\n</html>\n";
}

namespace {
// A session this long takes a noticeable time to sum up.
constexpr std::int64_t kLargeSession = 20000;
}  // namespace

// Returns 0 once the report is in place and 1 after writing a reason to err. Errors while reading
// and building are caught before the output file is touched; later ones go through fail.
int write_report(const std::optional<std::filesystem::path>& journal_file,
                 const std::filesystem::path& file, std::ostream& err, bool progress) {
  if (!journal_file) {
    err << "lobby: the journal of play is off (FELT_JOURNAL=off); no report written\n";
    return 1;
  }
  // A bare file name is shown with "./" in front, which makes it plain that it lies in the current
  // directory.
  const std::string shown =
      journal_file->has_parent_path() ? journal_file->string() : "./" + journal_file->string();
  std::string html;
  try {
    std::optional<journal::Database> db =
        journal::open_for_statistics(*journal_file, [&](const journal::SummaryProgress& p) {
          // Only long sessions are announced. The line ends in std::endl so that it is flushed and
          // seen while the work goes on.
          if (progress && p.plays >= kLargeSession)
            err << "lobby: summing up session " << p.session << " (" << count_text(p.plays)
                << " rolls or games) ..." << std::endl;
        });
    // An empty result means there is no journal yet, which is told apart from one that cannot be
    // read: that throws and ends in the handler below.
    if (!db) {
      err << "lobby: no journal of play in " << shown << " yet; no report written\n";
      return 1;
    }
    std::vector<StatisticsFigures> parts{gather_statistics(*db, journal::Range::all_time())};
    // A copy, not a reference: the push_back in the loop can move the elements of parts, which
    // would leave a reference into the first one dangling.
    const std::vector<journal::SessionFigures> sessions = parts.front().sessions;
    // The last sessions that were played (one with nothing played has no part).
    int shown_parts = 0;
    for (std::size_t i = 0; i < sessions.size() && shown_parts < kReportSessions; ++i) {
      // Sessions without play are passed over before the count, so they do not use up one of the
      // kReportSessions places.
      if (sessions[i].plays == 0) continue;
      parts.push_back(gather_statistics(*db, journal::Range::one_session(sessions[i].id), false));
      ++shown_parts;
    }
    // The journal's name as the user gave it (FELT_JOURNAL), not as a path was made of it.
    html = report_html(parts, journal_file->string(), local_now());
  } catch (const std::exception& e) {
    err << "lobby: cannot read the journal of play " << shown << ": " << e.what() << "\n";
    return 1;
  }
  // Whole or not at all: a reader never sees half a report, and a failed write leaves the old one.
  // The temporary name is new (O_EXCL): nothing planted under it is followed or overwritten.
  std::filesystem::path temporary = file;
  // Appended to the target's own path, so both lie in the same directory; a rename across file
  // systems would fail. The process id keeps two simultaneous runs apart.
  temporary += ".tmp-" + std::to_string(::getpid());
  // Takes the error as a value because unlink can change errno. It removes the temporary file, so
  // it is meant for failures after this run has created that file.
  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    err << "lobby: cannot write " << file.string() << ": " << std::strerror(error) << "\n";
    return 1;
  };
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // Does not go through fail: the file was not created here, and if the name was already taken,
  // unlinking it would remove someone else's file.
  if (fd < 0) {
    err << "lobby: cannot write " << file.string() << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  // A report written again keeps the mode its reader gave it (a private one stays private).
  if (struct stat old {}; ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
                          ::fchmod(fd, old.st_mode & 07777) != 0) {
    // Saved before close, which can set errno itself.
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  // write may take less than it was given: of 100000 bytes it might accept 65536, and the next
  // round sends the other 34464. A call interrupted by a signal before it wrote anything is
  // repeated.
  for (std::size_t done = 0; done < html.size();) {
    const ssize_t n = ::write(fd, html.data() + done, html.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is forced to disk before the rename, so that after a crash the report's name does not
  // point to contents that were not stored. The error is kept because close comes next and can
  // overwrite errno.
  const int sync_error = ::fsync(fd) == 0 ? 0 : errno;
  // The descriptor is closed even when the sync failed, and the earlier error is the one reported.
  // close can itself report a write that failed late, so its result counts too.
  if (::close(fd) != 0 && sync_error == 0) return fail(errno);
  if (sync_error != 0) return fail(sync_error);
  // The last step: rename replaces the old report in one move, and until then a reader opening the
  // name gets the old one.
  if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(errno);
  return 0;
}

}  // namespace felt
