// The figures' spelling; see figure_text.h.
#include "lobby/figure_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <ctime>

namespace felt {
namespace {

// Takes bare digits without a sign or a point and works from the right, so earlier insertions do
// not shift later ones: 1234567 becomes 1234,567, then 1,234,567. Three digits or fewer stay as
// they are.
std::string grouped_digits(std::string digits) {
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// Judges the spelled text, not the number, so rounding counts: -0.004 spelled "-0.00" is zero here
// and loses its sign.
bool zero_when_shown(const std::string& text) {
  return text.find_first_not_of("-0.,") == std::string::npos;
}

}  // namespace

std::string decimal_text(double v, int decimals) {
  char buffer[64];
  // to_chars ignores the locale, so the decimal sign is a point, which the callers below search
  // for.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals).ptr;
  std::string text(buffer, end);
  if (text[0] == '-' && zero_when_shown(text)) text.erase(0, 1);  // no -0.00
  return text;
}

std::string count_text(std::int64_t n) {
  // The sign is cut from the text instead of negating n, which would overflow for the smallest
  // 64-bit value. Left in, it would be grouped as a digit: -123456 would read -,123,456.
  std::string digits = std::to_string(n);
  const bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  return negative ? "-" + grouped_digits(digits) : grouped_digits(digits);
}

std::string money_text(double v) {
  std::string text = decimal_text(std::abs(v), 2);
  // Only the part before the point is grouped; the minus comes back last, and only if the rounded
  // amount is not zero.
  const std::size_t point = text.find('.');
  text = grouped_digits(text.substr(0, point)) + text.substr(point);
  return v < 0 && !zero_when_shown(text) ? "-" + text : text;
}

std::string signed_money_text(double v) {
  const std::string text = money_text(v);
  return text[0] != '-' && !zero_when_shown(text) ? "+" + text : text;
}

namespace {

// `full`, or the first shorter spelling of `v` that fits `width`.
std::string fitted(std::string full, double v, bool sign, bool cents, std::size_t width) {
  if (full.size() <= width) return full;
  // Tested after rounding: 0.4 shortens to a plain 0, not +0. A minus needs no such care, as the
  // shortened text brings its own.
  std::string plus = sign && std::llround(v) > 0 ? "+" : "";
  if (cents) {
    std::string whole = count_text(std::llround(v));
    if (plus.size() + whole.size() <= width) return plus + whole;
  }
  struct Unit {
    double size;
    const char* suffix;
  };
  // 999.95 of a unit would round to 1000.0 with one decimal, so from there the next unit takes
  // over. 57,692,000 skips K and becomes 57.7M, or 58M in three columns. Trillions are the last
  // unit and are not skipped.
  for (const Unit u : {Unit{1e3, "K"}, Unit{1e6, "M"}, Unit{1e9, "B"}, Unit{1e12, "T"}}) {
    // The unit that keeps the figure under a thousand of it ("57.7M", not "57,692.0K").
    if (std::abs(v) >= u.size * 999.95 && u.size < 1e12) continue;
    for (int decimals : {1, 0}) {
      std::string t = decimal_text(v / u.size, decimals);
      const bool negative = t[0] == '-';
      if (negative) t.erase(0, 1);
      // With no decimals there is no point; min turns npos into the length, so the second substr
      // below is empty instead of out of range.
      const std::size_t point = std::min(t.find('.'), t.size());
      t = (negative ? "-" : plus) + grouped_digits(t.substr(0, point)) + t.substr(point) + u.suffix;
      if (t.size() <= width) return t;
    }
  }
  return full;  // beyond trillions: let it run over rather than lie
}

}  // namespace

std::string money_fit(double v, std::size_t width) { return fitted(money_text(v), v, false, true, width); }

std::string signed_money_fit(double v, std::size_t width) {
  return fitted(signed_money_text(v), v, true, true, width);
}

// The full spelling comes from the integer and is exact; only the shortened forms go through
// double.
std::string count_fit(std::int64_t n, std::size_t width) {
  return fitted(count_text(n), static_cast<double>(n), false, false, width);
}

std::string decimal_fit(double v, int decimals, bool sign, std::size_t width) {
  std::string full = decimal_text(v, decimals);
  if (sign && full[0] != '-' && !zero_when_shown(full)) full.insert(0, "+");
  return fitted(full, v, sign, decimals > 0, width);
}

std::string percent_text(std::optional<double> share) {
  if (!share) return "--";
  std::string text = decimal_text(*share * 100, 2);
  if (text[0] != '-' && !zero_when_shown(text)) text.insert(0, "+");
  return text + "%";
}

std::string percent_fit(std::optional<double> share, std::size_t width) {
  std::string text = percent_text(share);
  // An empty share gives "--" and must leave here, so width has to be at least 2; below, *share
  // needs a value.
  if (text.size() <= width) return text;
  // Whole percents, then thousands of them, with the sign kept.
  const double percent = *share * 100;
  const std::string sign = percent > 0 ? "+" : "";
  text = sign + decimal_text(percent, 0) + "%";
  if (text.size() <= width) return text;
  // One column is kept back for the percent sign: -27700 in 6 columns is cut to 5, giving -28K and
  // then -28K%.
  return decimal_fit(percent, 0, true, width - 1) + "%";
}

std::string band_text(double band, double money_bet) {
  if (money_bet <= 0) return "--";
  const double percent = band / money_bet * 100;
  // The limits test the unrounded percentage: 99.999 still gets two decimals and reads 100.00%,
  // which with the leading sign just fills 8 columns.
  return "\xF1" + decimal_text(percent, percent < 100 ? 2 : percent < 1000 ? 1 : 0) + "%";
}

// Below half of the last decimal, four decimals would show 0.0000, as if the chance were nil.
std::string p_value_text(double p) { return p < 0.00005 ? "< 0.0001" : decimal_text(p, 4); }

std::string duration_text(double seconds) {
  // Rounded first, then split, so no part can reach 60: 3725.6 becomes 3726 and reads 1:02:06.
  // Negative times read 0:00:00, and hours run on past 24.
  const long long s = std::max(0LL, std::llround(seconds));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return buffer;
}

std::string screen_text(std::string text) {
  for (char& c : text) {
    // Where char is signed, codes above 127 are negative and would pass for control codes; the
    // cast keeps the PC's line and sign characters.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = '?';
  }
  return text;
}

std::string local_date_time_text(const std::string& journal_time) {
  std::tm utc{};
  int year = 0, month = 0;
  // All six numbers must be read, or the text goes back unchanged; the fraction and the Z after
  // them are ignored.
  if (std::sscanf(journal_time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 6)
    return journal_time;
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  // timegm takes the fields as UTC, where mktime would take them as local time and leave the hour
  // unconverted.
  const std::time_t t = timegm(&utc);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return journal_time;
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
  return buffer;
}

}  // namespace felt
