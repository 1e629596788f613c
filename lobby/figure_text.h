// Numbers as text, one spelling for every lobby page, chart and the HTML report, so a figure
// reads the same on the screen and on paper: digits grouped by thousands, fixed decimals
// whatever the locale says, and the shortened forms for a narrow column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace felt {

// 1,234,567
std::string count_text(std::int64_t n);
// Dollars and cents grouped by thousands: "1,234.50", "-0.75".
std::string money_text(double v);
// The same with a sign before any amount but zero: "+12.00", "-3.50", "0.00".
std::string signed_money_text(double v);
// The same for a screen column of `width` characters: as above when it fits, else whole dollars
// (counts: as they are), else thousands (K), millions (M) or billions (B) with one decimal. The
// HTML report, whose columns grow, always spells the figure in full.
std::string money_fit(double v, std::size_t width);
std::string signed_money_fit(double v, std::size_t width);
std::string count_fit(std::int64_t n, std::size_t width);
// decimal_text cut the same way; `sign`: a + before a figure above zero.
std::string decimal_fit(double v, int decimals, bool sign, std::size_t width);
// A share as a signed percentage with two decimals: "+1.41%", "-0.27%"; "--" for none.
std::string percent_text(std::optional<double> share);
// The same within `width` columns: whole percents when the decimals do not fit ("-2773%"),
// then thousands ("-27.7K%").
std::string percent_fit(std::optional<double> share, std::size_t width);
// The band chance explains, `band` dollars either way on `money_bet`, as a share of it:
// "\xF1" (plus-minus in the PC's characters) and a percentage with two decimals, one from 100%,
// none from 1000%, so that it keeps to 8 columns; "--" when nothing was bet.
std::string band_text(double band, double money_bet);
// A figure with `decimals` decimals, no grouping: "18.31", "0.0500".
std::string decimal_text(double v, int decimals);
// A chance (p-value): four decimals, or "< 0.0001" below what four decimals show.
std::string p_value_text(double p);
// Seconds as h:mm:ss.
std::string duration_text(double seconds);
// Text from the journal as the screen may show it: every control code (below 32, and 127),
// which the console would act on (a bell, a new line, a cleared screen), becomes '?'.
std::string screen_text(std::string text);
// A journal time (UTC, "2026-12-17T16:39:57.123Z") as the local "2026-12-17 17:39"; the text as
// it is when it is not such a time.
std::string local_date_time_text(const std::string& journal_time);

}  // namespace felt
