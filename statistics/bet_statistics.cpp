// Every bet kind's money against its odds; see statistics.h. The long-run figures come from the
// odds code of the Rules and odds pages: craps_odds() plays the table's own rules, and keno's
// return depends on the bet size because of the payout cap, so each bet size is weighed apart.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "craps/odds.h"
#include "statistics/session_summary.h"
#include "statistics/statistics.h"
#include "statistics/statistics_query.h"
#include "statistics/statistics_tally.h"
#include "keno/odds.h"
#include "keno/payouts.h"
#include "keno/tables.h"

namespace felt::journal {
namespace {

using craps::Spot;
using detail::BetMoney;
using detail::in_range;
using detail::MoneyTally;
using detail::ranged;
using detail::Scope;

// How many standard deviations of the house result chance is allowed before a kind asks to be
// looked at: about 1 in 20 honest rows lands outside two.
constexpr double kBandDeviations = 2.0;

// The craps kinds, in layout order of their first spot. Place and lay bets stay one row per
// number (their odds differ); big 6 and big 8 pay alike, and the hardways share one row whose
// expectation weighs each number's odds by the money bet on it.
std::vector<std::pair<std::string, std::vector<Spot>>> craps_kinds() {
  std::vector<std::pair<std::string, std::vector<Spot>>> kinds;
  auto box_name = [](Spot s) {
    static constexpr int kBox[] = {4, 5, 6, 8, 9, 10};
    const bool place = s <= Spot::place10;
    const int i = craps::number(s) - craps::number(place ? Spot::place4 : Spot::lay4);
    return std::string(place ? "place " : "lay ") + std::to_string(kBox[i]);
  };
  for (Spot s : {Spot::pass_line, Spot::dont_pass, Spot::come, Spot::dont_come})
    kinds.push_back({s == Spot::pass_line   ? "pass line"
                     : s == Spot::dont_pass ? "don't pass"
                     : s == Spot::come      ? "come"
                                            : "don't come",
                     {s}});
  for (Spot s : craps::kAllSpots)
    if (craps::is_box_spot(s)) kinds.push_back({box_name(s), {s}});
  std::vector<Spot> field, big, hard;
  for (Spot s : craps::kAllSpots) {
    if (craps::is_field_spot(s)) field.push_back(s);
    if (craps::is_big_number_spot(s)) big.push_back(s);
    if (craps::is_hardway_spot(s)) hard.push_back(s);
  }
  kinds.push_back({"field", field});
  kinds.push_back({"big 6/8", big});
  kinds.push_back({"hardways", hard});
  for (Spot s : craps::kAllSpots) {
    if (!craps::is_one_roll_spot(s)) continue;
    const char* name = s == Spot::any_seven    ? "any seven"
                       : s == Spot::any_craps  ? "any craps"
                       : s == Spot::any_three  ? "any three"
                       : s == Spot::any_eleven ? "any eleven"
                       : s == Spot::snake_eyes ? "snake eyes"
                                               : "box cars";
    kinds.push_back({name, {s}});
  }
  return kinds;
}

// Fills the expectation, the band and the verdict from the summed figures.
void judge(BetFigures& f, double expected, double variance, double plain_hold) {
  f.expected_result = expected;
  f.band = kBandDeviations * std::sqrt(std::max(variance, 0.0));
  f.theoretical_hold = f.money_bet != 0 ? expected / f.money_bet : plain_hold;
  if (f.decisions == 0) {
    f.verdict = Verdict::no_play;
    return;
  }
  f.hold = f.money_bet != 0 ? std::optional(f.house_result / f.money_bet) : std::nullopt;
  if (f.outcomes < f.needed) {
    f.verdict = Verdict::too_few;
    return;
  }
  f.verdict = std::abs(f.house_result - expected) <= f.band ? Verdict::luck
                                                             : Verdict::look_at_this;
}

// Which of a roll's decided bets on one spot share their outcome. Every bet on a spot but come
// and don't come is decided alike by a roll. A come or don't come bet is decided by its own
// first roll (2, 3, 11, 12, or 7) or, once it has a come point, by that point or a 7: on a
// point number the bets decided all had that point; on a 7 those on their first roll go one way
// and those with a point the other (the journal keeps no bet's come point, and a seven decides
// all of them alike whatever their point), told apart by which way they went.
int outcome_group(int spot, std::int64_t total, double house) {
  if (!craps::is_come_spot(Spot{spot})) return 0;
  if (total != 7) return static_cast<int>(total);
  return house > 0 ? -1 : -2;
}

// The stakes of one roll's decided bets by (spot, group), folded into the spot's money as the
// roll ends: each group is one outcome, weighed by its summed stake squared.
class RollGroups {
 public:
  void add(int spot, int group, double stake) { stakes_[{spot, group}] += stake; }
  void flush(std::map<int, BetMoney>& by_spot) {
    for (const auto& [key, sum] : stakes_) {
      BetMoney& m = by_spot[key.first];
      m.stake_squares += sum * sum;
      ++m.outcomes;
    }
    stakes_.clear();
  }

 private:
  std::map<std::pair<int, int>, double> stakes_;
};

// 25 times the squared skewness of one decision of a keno card: the outcomes a sum of such
// decisions needs before its spread is near enough normal for a band of two deviations (the
// skewness of a sum of n falls as 1/sqrt(n); this asks for 0.2 at most).
std::int64_t keno_needed(int spots, int stake) {
  const keno::SpotCountOdds odds = keno::spot_count_odds(spots);
  double mean = 0;
  for (int h = 0; h <= spots; ++h)
    mean += odds.catch_chance[static_cast<std::size_t>(h)] * keno::card_payout(spots, h, stake);
  double second = 0, third = 0;
  for (int h = 0; h <= spots; ++h) {
    const double d = keno::card_payout(spots, h, stake) - mean;
    second += odds.catch_chance[static_cast<std::size_t>(h)] * d * d;
    third += odds.catch_chance[static_cast<std::size_t>(h)] * d * d * d;
  }
  if (second <= 0) return kBandMinimumOutcomes;
  const double skew_squared = third * third / (second * second * second);
  return std::max(kBandMinimumOutcomes, static_cast<std::int64_t>(std::ceil(25 * skew_squared)));
}

// The money on each spot from one pass over the outcomes and one over the counted money steps,
// side by side. Both tables are written a roll at a time (one transaction each), seats in order,
// so their rows come in (roll, seat) order; a GROUP BY joining them costs a lookup and a sort per
// row instead, several times slower on a large journal. A scope of some rolls reads only their
// span of ids, in key order. None when the rows are not in that order (a journal written some
// other way): the caller then lets SQLite join them.
// Whether the outcome tables are stored by rowid (a journal an older program wrote) rather than
// by their keys.
bool keyed_by_rowid(Database& db) {
  Statement s = db.prepare("SELECT wr FROM pragma_table_list WHERE name = 'roll_outcome'");
  return s.step() && s.integer(0) == 0;
}

std::optional<std::map<int, BetMoney>> scan_craps_money(Database& db, const Scope& scope) {
  const bool everything = scope.range.kind == Range::Kind::all_time && !scope.sessions;
  std::optional<detail::Plays> plays;
  if (!everything) {
    plays.emplace(db, "roll", scope);
    if (plays->empty()) return std::map<int, BetMoney>{};
  }
  auto in = [&](std::int64_t roll) { return !plays || plays->find(roll) != nullptr; };
  using Key = std::pair<std::int64_t, std::int64_t>;  // (roll, seat)
  // Every row: in the order written, which is key order. A journal older than its narrow tables
  // keeps them in rowid order beside an index of the keys; the narrow tables are their keys.
  const std::string span =
      !everything         ? " AND roll_id BETWEEN ?1 AND ?2 ORDER BY roll_id, seat"
      : keyed_by_rowid(db) ? " ORDER BY rowid"
                           : " ORDER BY roll_id, seat";
  Statement outcomes = db.prepare(
      "SELECT roll_id, seat, spot, bank_before - bank_after FROM roll_outcome WHERE 1" + span);
  Statement steps = db.prepare(
      "SELECT roll_id, seat, stake FROM money_step WHERE counted" + span);
  // The rolls' totals tell which bets share an outcome (outcome_group): a third pass, in id
  // order beside the other two, instead of a lookup per outcome.
  Statement totals = db.prepare(std::string("SELECT id, total FROM roll") +
                                (everything ? "" : " WHERE id BETWEEN ?1 AND ?2") + " ORDER BY id");
  if (!everything) {
    outcomes.bind(1, plays->first()).bind(2, plays->last());
    steps.bind(1, plays->first()).bind(2, plays->last());
    totals.bind(1, plays->first()).bind(2, plays->last());
  }
  bool total_row = totals.step();
  const auto total_of = [&](std::int64_t roll) -> std::int64_t {
    while (total_row && totals.integer(0) < roll) total_row = totals.step();
    return total_row && totals.integer(0) == roll ? totals.integer(1) : 0;
  };
  std::map<int, BetMoney> by_spot;
  RollGroups groups;
  bool step_row = steps.step();
  Key last_outcome{-1, -1}, last_step{-1, -1};
  while (outcomes.step()) {
    const Key key{outcomes.integer(0), outcomes.integer(1)};
    if (key <= last_outcome) return std::nullopt;
    if (key.first != last_outcome.first) groups.flush(by_spot);
    last_outcome = key;
    const bool counted = in(key.first);
    const int spot = static_cast<int>(outcomes.integer(2));
    const double house = outcomes.real(3);
    const int group = outcome_group(spot, total_of(key.first), house);
    BetMoney* m = counted ? &by_spot[spot] : nullptr;
    if (m) m->house += house;
    for (; step_row; step_row = steps.step()) {
      const Key step{steps.integer(0), steps.integer(1)};
      if (step < last_step) return std::nullopt;
      last_step = step;
      if (step > key) break;
      if (step < key) return std::nullopt;  // a step without its outcome
      if (!m) continue;
      const double stake = steps.real(2);
      m->bet += stake;
      ++m->decisions;
      groups.add(spot, group, stake);
    }
  }
  if (step_row) return std::nullopt;
  groups.flush(by_spot);
  return by_spot;
}

// The same by SQL: slower, whatever order the rows are in.
std::map<int, BetMoney> query_craps_money(Database& db, const Scope& range) {
  std::map<int, BetMoney> by_spot;
  {
    // The groups of outcome_group, by SQL.
    Statement s = ranged(db,
                         "SELECT spot, sum(g), sum(n), sum(g * g), count(*) FROM"
                         " (SELECT o.spot AS spot, sum(m.stake) AS g, count(*) AS n"
                         " FROM roll r JOIN money_step m ON m.roll_id = r.id"
                         " JOIN roll_outcome o ON o.roll_id = m.roll_id AND o.seat = m.seat"
                         " WHERE m.counted AND " +
                             in_range(range, "r") +
                             " GROUP BY r.id, o.spot, CASE WHEN o.spot NOT IN (1, 8) THEN 0"
                             " WHEN r.total != 7 THEN r.total"
                             " WHEN o.bank_before - o.bank_after > 0 THEN -1 ELSE -2 END)"
                             " GROUP BY spot",
                         range);
    while (s.step()) {
      BetMoney& m = by_spot[static_cast<int>(s.integer(0))];
      m.bet = s.real(1);
      m.decisions = s.integer(2);
      m.stake_squares = s.real(3);
      m.outcomes = s.integer(4);
    }
  }
  Statement s = ranged(db,
                       "SELECT o.spot, sum(o.bank_before - o.bank_after)"
                       " FROM roll r JOIN roll_outcome o ON o.roll_id = r.id"
                       " WHERE " + in_range(range, "r") + " GROUP BY o.spot",
                       range);
  while (s.step()) by_spot[static_cast<int>(s.integer(0))].house = s.real(1);
  return by_spot;
}

void add_craps(const std::map<int, BetMoney>& by_spot, std::vector<BetFigures>& out) {
  // Worked out once (it plays every spot's rules through): the odds never change in a run.
  static const craps::CrapsOdds odds = craps::craps_odds();
  for (auto& [name, spots] : craps_kinds()) {
    BetFigures f;
    f.table = "craps";
    f.kind = name;
    f.spots = spots;
    double expected = 0, variance = 0, plain = 0;
    for (Spot spot : spots) {
      const craps::SpotOdds& o = odds.spots[static_cast<std::size_t>(craps::number(spot))];
      // The odds are the player's net per dollar decided; the house's hold is its negative.
      const double hold = -o.per_decision;
      const double unit_variance = o.per_decision_square - o.per_decision * o.per_decision;
      plain += hold / static_cast<double>(spots.size());
      const auto found = by_spot.find(craps::number(spot));
      if (found == by_spot.end()) continue;
      const BetMoney& m = found->second;
      f.money_bet += m.bet;
      f.decisions += m.decisions;
      f.outcomes += m.outcomes;
      f.house_result += m.house;
      expected += hold * m.bet;
      variance += unit_variance * m.stake_squares;
    }
    judge(f, expected, variance, plain);
    out.push_back(std::move(f));
  }
}

void add_keno(const std::map<std::pair<int, int>, BetMoney>& by_size, std::vector<BetFigures>& out) {
  std::map<int, std::vector<std::pair<int, BetMoney>>> by_count;  // spot count -> (bet size, money)
  for (const auto& [key, m] : by_size) by_count[key.first].push_back({key.second, m});
  for (int spots = 1; spots <= keno::kSlots; ++spots) {
    BetFigures f;
    f.table = "keno";
    f.kind = std::to_string(spots) + (spots == 1 ? " spot" : " spots");
    f.spot_count = spots;
    double expected = 0, variance = 0;
    for (const auto& [stake, m] : by_count[spots]) {
      f.money_bet += m.bet;
      f.decisions += m.decisions;
      f.outcomes += m.outcomes;
      if (m.decisions > 0) f.needed = std::max(f.needed, keno_needed(spots, stake));
      f.house_result += m.house;
      expected += (1.0 - keno::return_per_dollar(spots, stake)) * m.bet;
      variance += keno::return_variance_per_dollar(spots, stake) * m.stake_squares;
    }
    // With nothing bet, the figure the odds page shows first: a one-dollar bet.
    judge(f, expected, variance, 1.0 - keno::return_per_dollar(spots, 1));
    out.push_back(std::move(f));
  }
}

// One card of a game, and a game's cards with the same spots: one outcome. Their bet sizes may
// differ, and with them (by the payout cap) the spread per dollar, so the group's variance is
// (sum of stake x spread)^2; each card carries stake x that sum / its spread, which add_keno
// multiplies by its spread squared.
struct KenoCard {
  int spot_count = 0;
  int stake = 0;
  double house = 0;
};

// The spread per dollar of a card by (spot count, bet size), worked out once per query.
class KenoSpreads {
 public:
  double operator()(int spots, int stake) {
    const auto [it, added] = known_.try_emplace({spots, stake}, 0.0);
    if (added)
      it->second = std::sqrt(std::max(0.0, keno::return_variance_per_dollar(spots, stake)));
    return it->second;
  }

 private:
  std::map<std::pair<int, int>, double> known_;
};

void add_keno_game(const std::map<std::string, std::vector<KenoCard>>& game, KenoSpreads& spread,
                   std::map<std::pair<int, int>, BetMoney>& keno) {
  for (const auto& [spots, cards] : game) {
    double together = 0;
    for (const KenoCard& c : cards) together += c.stake * spread(c.spot_count, c.stake);
    for (std::size_t i = 0; i < cards.size(); ++i) {
      const KenoCard& c = cards[i];
      BetMoney& m = keno[{c.spot_count, c.stake}];
      const double own = spread(c.spot_count, c.stake);
      m.bet += c.stake;
      ++m.decisions;
      m.house += c.house;
      m.stake_squares += own > 0 ? c.stake * together / own : double(c.stake) * c.stake;
      if (i == 0) ++m.outcomes;
    }
  }
}

// A card's spots in number order ("5 17 33"), whatever order the card held them in.
std::string sorted_spots(std::string_view text) {
  std::vector<int> numbers;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    int n = 0;
    const auto [next, ec] = std::from_chars(p, end, n);
    if (ec != std::errc()) {
      ++p;
      continue;
    }
    numbers.push_back(n);
    p = next;
  }
  std::sort(numbers.begin(), numbers.end());
  std::string key;
  for (int n : numbers) key += std::to_string(n) + " ";
  return key;
}

}  // namespace

namespace detail {

MoneyTally money_rows(Database& db, const Scope& scope) {
  MoneyTally t;
  if (scope.empty()) return t;
  std::optional<std::map<int, BetMoney>> scanned = scan_craps_money(db, scope);
  t.craps = scanned ? std::move(*scanned) : query_craps_money(db, scope);
  Statement s = ranged(db,
                       "SELECT d.id, o.spot_count, o.stake, o.spots, o.bank_before - o.bank_after"
                       " FROM draw d JOIN card_outcome o ON o.draw_id = d.id"
                       " WHERE o.stake > 0 AND " +
                           in_range(scope, "d") + " ORDER BY d.id",
                       scope);
  std::int64_t draw = -1;
  KenoSpreads spread;
  std::map<std::string, std::vector<KenoCard>> game;  // the cards of one game by their spots
  while (s.step()) {
    if (s.integer(0) != draw) {
      add_keno_game(game, spread, t.keno);
      game.clear();
      draw = s.integer(0);
    }
    const int count = static_cast<int>(s.integer(1));
    const int stake = static_cast<int>(s.integer(2));
    game[sorted_spots(s.text(3))].push_back({count, stake, s.real(4)});
  }
  add_keno_game(game, spread, t.keno);
  return t;
}

}  // namespace detail

std::vector<BetFigures> bets_against_odds(Database& db, const Range& range) {
  const MoneyTally t = detail::range_sums(db, range, detail::stored_money, detail::money_rows);
  std::vector<BetFigures> out;
  add_craps(t.craps, out);
  add_keno(t.keno, out);
  return out;
}

}  // namespace felt::journal
