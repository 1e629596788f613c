// The dice and the draws against what fair ones give; see statistics.h. Each reads its rows in
// one pass (the rolls' dice, the draws' numbers) and counts in memory: a million rolls are one
// scan, not a query per figure.
#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <charconv>
#include <cmath>
#include <utility>

#include "statistics/session_summary.h"
#include "statistics/statistics.h"
#include "statistics/statistics_query.h"
#include "statistics/statistics_tally.h"
#include "keno/tables.h"

namespace felt::journal {
namespace {

using detail::in_range;
using detail::ranged;
using detail::Scope;

// `sample` rolls or games, whose smallest cell expects `smallest_share` of them: the test is
// valid from the sample that expects 5 in every cell.
CountTest count_test(std::vector<std::string> labels, std::vector<std::int64_t> observed,
                     std::vector<double> expected, std::int64_t sample, double smallest_share) {
  CountTest t{std::move(labels), std::move(observed), std::move(expected), {}};
  t.test = chi_square(t.observed, t.expected);
  t.test.sample = sample;
  t.test.needed = static_cast<std::int64_t>(std::ceil(5 / smallest_share - 1e-9));
  t.test.verdict = sample == 0 ? Verdict::no_play : Verdict::too_few;
  return t;
}

// A standard normal statistic's two-sided p-value.
double two_sided(double z) { return std::erfc(std::abs(z) / std::sqrt(2.0)); }

// Changes of a property with chance 1/2 between independent rolls or games: each pair changes
// with chance 1/2, so the count is binomial(pairs, 1/2).
OrderTest runs_test(const detail::OrderTally& t) {
  OrderTest r;
  r.sample = t.pairs;
  r.needed = kRunsMinimumPairs;
  r.verdict = t.pairs == 0 ? Verdict::no_play : Verdict::too_few;
  if (t.pairs == 0) return r;
  const auto n = static_cast<double>(t.pairs);
  r.z = r.value = (static_cast<double>(t.changes) - n / 2) / std::sqrt(n / 4);
  r.p_value = two_sided(r.z);
  return r;
}

// Consecutive values x, y with known mean and variance v: the products (x - mean)(y - mean) have
// mean 0 and variance v^2 and are uncorrelated, so r = sum / (pairs v) has z = r sqrt(pairs).
OrderTest serial_test(const detail::OrderTally& t, double variance) {
  OrderTest r;
  r.sample = t.serial_pairs;
  r.needed = kSerialMinimumPairs;
  r.verdict = t.serial_pairs == 0 ? Verdict::no_play : Verdict::too_few;
  if (t.serial_pairs == 0) return r;
  const auto n = static_cast<double>(t.serial_pairs);
  r.value = static_cast<double>(t.serial_sum) / (n * variance);
  r.z = r.value * std::sqrt(n);
  r.p_value = two_sided(r.z);
  return r;
}

// Dice totals: mean 7, variance 35/6; the runs of odd and even totals (18 of 36 are odd).
constexpr int kTotalMean = 7;
constexpr double kTotalVariance = 35.0 / 6.0;
// A game's sum of its 20 numbers: mean 20 x 40.5 = 810, variance 20 x (80^2 - 1)/12 x 60/79 =
// 8100 (drawn without replacement). The runs: games with more than 10 low numbers (1..40)
// against fewer, as likely as each other.
constexpr std::int64_t kDrawSumMean = 810;
constexpr double kDrawSumVariance = 8100.0;

std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> labels;
  for (int n = from; n <= to; ++n) labels.push_back(std::to_string(n));
  return labels;
}

}  // namespace

double chi_square_p_value(double statistic, int degrees_of_freedom) {
  if (degrees_of_freedom <= 0 || !(statistic > 0)) return 1.0;
  const boost::math::chi_squared_distribution<double> d(degrees_of_freedom);
  return boost::math::cdf(boost::math::complement(d, statistic));
}

ChiSquare chi_square(std::span<const std::int64_t> observed, std::span<const double> expected) {
  ChiSquare c;
  int cells = 0;
  for (std::size_t i = 0; i < observed.size() && i < expected.size(); ++i) {
    if (expected[i] <= 0) continue;  // no rolls yet: nothing to test
    const double d = static_cast<double>(observed[i]) - expected[i];
    c.statistic += d * d / expected[i];
    ++cells;
  }
  c.degrees_of_freedom = cells > 0 ? cells - 1 : 0;
  c.p_value = chi_square_p_value(c.statistic, c.degrees_of_freedom);
  return c;
}

int apply_holm(std::span<ChiSquare* const> chi_squares, std::span<OrderTest* const> orders,
               double level) {
  std::vector<std::pair<double, Verdict*>> family;
  for (ChiSquare* c : chi_squares)
    if (c->valid()) family.emplace_back(c->p_value, &c->verdict);
  for (OrderTest* o : orders)
    if (o->valid()) family.emplace_back(o->p_value, &o->verdict);
  std::stable_sort(family.begin(), family.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto k = static_cast<double>(family.size());
  bool rejecting = true;
  for (std::size_t i = 0; i < family.size(); ++i) {
    rejecting = rejecting && family[i].first <= level / (k - static_cast<double>(i));
    *family[i].second = rejecting ? Verdict::look_at_this : Verdict::luck;
  }
  return static_cast<int>(family.size());
}

namespace detail {

DiceTally dice_rows(Database& db, const Scope& scope) {
  DiceTally f;
  if (scope.empty()) return f;
  Statement s = ranged(db,
                       "SELECT r.session_id, r.die1, r.die2, r.shooter, r.dice_passed"
                       " FROM roll r WHERE " + in_range(scope, "r") + " ORDER BY r.id",
                       scope);
  // A hand runs from a shooter's first roll to the roll that passes the dice; a session's end
  // ends it too.
  std::int64_t hand_session = -1, hand = 0;
  std::int64_t previous = 0;  // the session's last total, 0 before its first
  auto close_hand = [&] {
    if (hand > f.longest_hand) {
      f.longest_hand = hand;
      f.longest_hand_session = hand_session;
    }
    hand = 0;
  };
  while (s.step()) {
    const std::int64_t session = s.integer(0);
    const auto d1 = s.integer(1), d2 = s.integer(2);
    if (d1 < 1 || d1 > 6 || d2 < 1 || d2 > 6) continue;  // not dice: never counted
    ++f.rolls;
    ++f.totals[static_cast<std::size_t>(d1 + d2 - 2)];
    ++f.faces[0][static_cast<std::size_t>(d1 - 1)];
    ++f.faces[1][static_cast<std::size_t>(d2 - 1)];
    const std::string shooter = s.text(3);
    if (shooter == "point_made") ++f.points_made;
    if (shooter == "point_set") ++f.points_set;
    if (session != hand_session) {
      close_hand();
      hand_session = session;
      previous = 0;
    }
    const std::int64_t total = d1 + d2;
    if (previous != 0) {
      ++f.order.pairs;
      if ((previous + total) % 2 != 0) ++f.order.changes;
      ++f.order.serial_pairs;
      f.order.serial_sum += (previous - kTotalMean) * (total - kTotalMean);
    }
    previous = total;
    ++hand;
    if (s.integer(4) != 0) close_hand();
  }
  close_hand();
  return f;
}

DrawTally draw_rows(Database& db, const Scope& scope) {
  DrawTally f;
  if (scope.empty()) return f;
  Statement s = ranged(
      db,
      "SELECT d.session_id, d.numbers FROM draw d WHERE " + in_range(scope, "d") + " ORDER BY d.id",
      scope);
  std::int64_t session = -1, previous_sum = 0;
  int previous_side = 0;  // +1 more low numbers than 10, -1 fewer, 0 none yet this session
  while (s.step()) {
    ++f.games;
    if (s.integer(0) != session) {
      session = s.integer(0);
      previous_sum = 0;
      previous_side = 0;
    }
    const std::string text = s.text(1);
    std::int64_t sum = 0, low = 0, drawn = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      int n = 0;
      const auto [next, ec] = std::from_chars(p, end, n);
      if (ec != std::errc()) break;
      if (n >= 1 && n <= keno::kNumbers) {
        ++f.numbers[static_cast<std::size_t>(n - 1)];
        sum += n;
        low += n <= keno::kNumbers / 2;
        ++drawn;
      }
      p = next;
      while (p < end && *p == ' ') ++p;
    }
    if (drawn != keno::kDrawn) continue;  // not a whole draw: left out of the order tests
    if (previous_sum != 0) {
      ++f.order.serial_pairs;
      f.order.serial_sum += (previous_sum - kDrawSumMean) * (sum - kDrawSumMean);
    }
    previous_sum = sum;
    const int side = low > keno::kDrawn / 2 ? 1 : low < keno::kDrawn / 2 ? -1 : 0;
    if (side == 0) continue;
    if (previous_side != 0) {
      ++f.order.pairs;
      if (side != previous_side) ++f.order.changes;
    }
    previous_side = side;
  }
  return f;
}

}  // namespace detail

DiceFigures dice(Database& db, const Range& range) {
  const detail::DiceTally t = detail::range_sums(db, range, detail::stored_dice, detail::dice_rows);
  DiceFigures f;
  f.rolls = t.rolls;
  f.points_made = t.points_made;
  f.points_set = t.points_set;
  f.longest_hand = t.longest_hand;
  f.longest_hand_session = t.longest_hand_session;
  const auto n = static_cast<double>(f.rolls);
  std::vector<double> total_expected;
  for (int total = 2; total <= 12; ++total)
    total_expected.push_back(n * (6 - std::abs(total - 7)) / 36.0);
  f.totals = count_test(numbered(2, 12), {t.totals.begin(), t.totals.end()},
                        std::move(total_expected), f.rolls, 1 / 36.0);
  for (std::size_t die = 0; die < 2; ++die)
    f.faces[die] = count_test(numbered(1, 6), {t.faces[die].begin(), t.faces[die].end()},
                              std::vector(6, n / 6.0), f.rolls, 1 / 6.0);
  f.runs = runs_test(t.order);
  f.serial = serial_test(t.order, kTotalVariance);
  ChiSquare* counts[] = {&f.totals.test, &f.faces[0].test, &f.faces[1].test};
  OrderTest* orders[] = {&f.runs, &f.serial};
  f.family = apply_holm(counts, orders);
  return f;
}

CountTest keno_number_test(std::vector<std::int64_t> counts, std::int64_t games) {
  // Each number is drawn in a game with chance 20/80, so the expected count is games / 4. The
  // twenty numbers of a game are drawn without replacement, so a number's count varies less than
  // in the many-cells-one-ball setting the plain statistic assumes: its variance is
  // games x 1/4 x 3/4, not games x 1/4 x 79/80. The counts are exchangeable and add up to 20 per
  // game, so the plain statistic tends to (80 - 20) / (80 - 1) = 60/79 times a chi-square with
  // 79 degrees of freedom as the games grow. Scaling it by 79/60 restores the usual
  // distribution; without it the test would rarely flag a biased draw.
  const double expected = static_cast<double>(games) * keno::kDrawn / keno::kNumbers;
  CountTest t = count_test(numbered(1, keno::kNumbers), std::move(counts),
                           std::vector(keno::kNumbers, expected), games,
                           double(keno::kDrawn) / keno::kNumbers);
  constexpr double kWithoutReplacement =
      double(keno::kNumbers - 1) / double(keno::kNumbers - keno::kDrawn);
  t.test.statistic *= kWithoutReplacement;
  t.test.p_value = chi_square_p_value(t.test.statistic, t.test.degrees_of_freedom);
  return t;
}

DrawFigures draws(Database& db, const Range& range) {
  const detail::DrawTally t = detail::range_sums(db, range, detail::stored_draws, detail::draw_rows);
  DrawFigures f;
  f.games = t.games;
  f.numbers = keno_number_test({t.numbers.begin(), t.numbers.end()}, f.games);
  f.runs = runs_test(t.order);
  f.serial = serial_test(t.order, kDrawSumVariance);
  ChiSquare* counts[] = {&f.numbers.test};
  OrderTest* orders[] = {&f.runs, &f.serial};
  f.family = apply_holm(counts, orders);
  return f;
}

}  // namespace felt::journal
