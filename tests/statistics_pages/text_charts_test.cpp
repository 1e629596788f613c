// The block-character charts and the figures' spelling, by tables of cases.
#include "lobby/text_charts.h"

#include <gtest/gtest.h>

#include "lobby/figure_text.h"

namespace felt {
namespace {

std::string text_of(const ChartRow& row) {
  std::string text;
  for (const PageRun& run : row) text += run.text;
  return text;
}

TEST(RunningChart, ColumnsRiseAndFallFromTheZeroLine) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int width, height;
    std::vector<std::string> rows;  // the columns right of the scale
  };
  const Case kCases[] = {
      // Two rows are four half-block steps: 4 fills both rows, 1 the lowest half.
      {"rising", {1, 2, 3, 4}, 4, 2, {"  \xDC\xDB", "\xDC\xDB\xDB\xDB"}},
      {"falling below zero", {-4, -2}, 2, 2, {"\xDB\xDB", "\xDB "}},
      {"up then down: the zero line between", {2, -2}, 2, 2, {"\xDB\xC4", " \xDB"}},
      // More values than columns: each column shows the last of its share.
      {"four values in two columns", {4, 0, 0, 4}, 2, 2, {" \xDB", "\xC4\xDB"}},
      // Fewer: each value spans columns.
      {"one value in three columns", {4}, 3, 1, {"\xDB\xDB\xDB"}},
      {"nothing at all", {}, 3, 2, {"", ""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<ChartRow> rows = running_chart(c.values, c.width, c.height);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::string text = text_of(rows[r]);
      EXPECT_EQ(text.substr(std::min<std::size_t>(9, text.size())), c.rows[r]) << "row " << r;
    }
  }
}

TEST(RunningChart, ScaleAndColours) {
  const std::vector<ChartRow> rows = running_chart({-1000, 3000}, 2, 4);
  EXPECT_EQ(text_of(rows[0]).substr(0, 9), "   3,000\xB4");
  EXPECT_EQ(text_of(rows[3]).substr(0, 9), "  -1,000\xB4");
  // The house ahead in light green, behind in light red.
  EXPECT_EQ(rows[0].back().colour, 10);
  EXPECT_EQ(rows[3][1].colour, 12);
}

TEST(HistogramRows, BarsAgainstTheirExpectation) {
  const std::vector<ChartRow> rows =
      histogram_rows({"2", "7", "12"}, {10, 2, 0}, {5, 4, 1}, 10);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(text_of(rows[0]), "   2 " + std::string(10, '\xDB'));  // half of it beyond
  EXPECT_EQ(rows[0].back().colour, 14);
  EXPECT_EQ(text_of(rows[1]), "   7 " + std::string(2, '\xDB') + std::string(2, '\xB0'));  // short
  EXPECT_EQ(text_of(rows[2]), "  12 \xB0");
}

TEST(FigureText, Spellings) {
  struct Case {
    std::string got, expected;
  };
  const Case kCases[] = {
      // grouping and signs
      {count_text(0), "0"}, {count_text(1234567), "1,234,567"}, {count_text(-1234), "-1,234"},
      {money_text(1234.5), "1,234.50"}, {money_text(-0.004), "0.00"}, {money_text(-1000), "-1,000.00"},
      {signed_money_text(12), "+12.00"}, {signed_money_text(-3.5), "-3.50"}, {signed_money_text(0.001), "0.00"},
      // cut to a column: cents, then thousands or millions
      {money_fit(12.5, 9), "12.50"}, {money_fit(2124923, 9), "2,124,923"}, {money_fit(57691985, 9), "57.7M"},
      {signed_money_fit(222589.99, 10), "+222,590"}, {signed_money_fit(-3995509.84, 11), "-3,995,510"},
      {signed_money_fit(-12345678.5, 6), "-12.3M"}, {signed_money_fit(0.4, 3), "0"},
      {count_fit(1000000, 9), "1,000,000"}, {count_fit(268480, 6), "268.5K"}, {count_fit(25000, 4), "25K"},
      // shares
      {percent_text(0.0141), "+1.41%"}, {percent_text(-1), "-100.00%"}, {percent_text(std::nullopt), "--"},
      {percent_text(-0.00001), "0.00%"},
      // a share cut to its column: whole percents, then thousands
      {percent_fit(0.0141, 8), "+1.41%"}, {percent_fit(-27.7317, 8), "-2773%"},
      {percent_fit(-27.7317, 9), "-2773.17%"}, {percent_fit(-2773.17, 7), "-277K%"},
      {percent_fit(std::nullopt, 8), "--"},
      {band_text(5, 100), "\xF1" "5.00%"}, {band_text(565.7, 100), "\xF1" "565.7%"},
      {band_text(12345, 100), "\xF1" "12345%"}, {band_text(5, 0), "--"},
      // chances and times
      {p_value_text(1), "1.0000"}, {p_value_text(0.05), "0.0500"}, {p_value_text(0.00001), "< 0.0001"},
      {duration_text(3725.4), "1:02:05"}, {duration_text(-3), "0:00:00"},
      {local_date_time_text("not a time"), "not a time"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.got, c.expected);
}

TEST(FigureText, LocalTimeFollowsTheZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const auto& [zone, shown] : {std::pair{"UTC0", "2026-12-17 23:39"}, std::pair{"EST5", "2026-12-17 18:39"},
                                    std::pair{"CET-1", "2026-12-18 00:39"}}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    EXPECT_EQ(local_date_time_text("2026-12-17T23:39:57.123Z"), shown) << zone;
  }
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace felt
