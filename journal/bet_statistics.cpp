// Every bet kind's money against its odds; see statistics.h. The long-run figures come from the
// odds code of the Rules and odds pages: craps_odds() plays the table's own rules, and keno's
// return depends on the bet size because of the payout cap, so each bet size is weighed apart.
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "craps/odds.h"
#include "journal/session_summary.h"
#include "journal/statistics.h"
#include "journal/statistics_query.h"
#include "journal/statistics_tally.h"
#include "keno/odds.h"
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
  f.verdict = std::abs(f.house_result - expected) <= f.band ? Verdict::luck
                                                             : Verdict::look_at_this;
}

// The money on each spot from one pass over the outcomes and one over the counted money steps,
// side by side. Both tables are written a roll at a time (one transaction each), seats in order,
// so their rows come in (roll, seat) order; a GROUP BY joining them costs a lookup and a sort per
// row instead, several times slower on a large journal. A scope of some rolls reads only their
// span of ids, in key order. None when the rows are not in that order (a journal written some
// other way): the caller then lets SQLite join them.
std::optional<std::map<int, BetMoney>> scan_craps_money(Database& db, const Scope& scope) {
  const bool everything = scope.range.kind == Range::Kind::all_time && !scope.sessions;
  std::optional<detail::Plays> plays;
  if (!everything) {
    plays.emplace(db, "roll", scope);
    if (plays->empty()) return std::map<int, BetMoney>{};
  }
  auto in = [&](std::int64_t roll) { return !plays || plays->find(roll) != nullptr; };
  using Key = std::pair<std::int64_t, std::int64_t>;  // (roll, seat)
  const std::string span = everything ? " ORDER BY rowid" : " AND roll_id BETWEEN ?1 AND ?2 ORDER BY roll_id, seat";
  Statement outcomes = db.prepare(
      "SELECT roll_id, seat, spot, bank_before - bank_after FROM roll_outcome WHERE 1" + span);
  Statement steps = db.prepare(
      "SELECT roll_id, seat, stake FROM money_step WHERE counted" + span);
  if (!everything) {
    outcomes.bind(1, plays->first()).bind(2, plays->last());
    steps.bind(1, plays->first()).bind(2, plays->last());
  }
  std::map<int, BetMoney> by_spot;
  bool step_row = steps.step();
  Key last_outcome{-1, -1}, last_step{-1, -1};
  while (outcomes.step()) {
    const Key key{outcomes.integer(0), outcomes.integer(1)};
    if (key <= last_outcome) return std::nullopt;
    last_outcome = key;
    const bool counted = in(key.first);
    BetMoney* m = counted ? &by_spot[static_cast<int>(outcomes.integer(2))] : nullptr;
    if (m) m->house += outcomes.real(3);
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
      m->stake_squares += stake * stake;
    }
  }
  if (step_row) return std::nullopt;
  return by_spot;
}

// The same by SQL: slower, whatever order the rows are in.
std::map<int, BetMoney> query_craps_money(Database& db, const Scope& range) {
  std::map<int, BetMoney> by_spot;
  {
    Statement s = ranged(db,
                         "SELECT o.spot, sum(m.stake), count(*), sum(m.stake * m.stake)"
                         " FROM roll r JOIN money_step m ON m.roll_id = r.id"
                         " JOIN roll_outcome o ON o.roll_id = m.roll_id AND o.seat = m.seat"
                         " WHERE m.counted AND " + in_range(range, "r") + " GROUP BY o.spot",
                         range);
    while (s.step()) {
      BetMoney& m = by_spot[static_cast<int>(s.integer(0))];
      m.bet = s.real(1);
      m.decisions = s.integer(2);
      m.stake_squares = s.real(3);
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
  const craps::CrapsOdds odds = craps::craps_odds();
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
      f.house_result += m.house;
      expected += (1.0 - keno::return_per_dollar(spots, stake)) * m.bet;
      variance += keno::return_variance_per_dollar(spots, stake) * m.stake_squares;
    }
    // With nothing bet, the figure the odds page shows first: a one-dollar bet.
    judge(f, expected, variance, 1.0 - keno::return_per_dollar(spots, 1));
    out.push_back(std::move(f));
  }
}

}  // namespace

namespace detail {

MoneyTally money_rows(Database& db, const Scope& scope) {
  MoneyTally t;
  if (scope.empty()) return t;
  std::optional<std::map<int, BetMoney>> scanned = scan_craps_money(db, scope);
  t.craps = scanned ? std::move(*scanned) : query_craps_money(db, scope);
  Statement s = ranged(db,
                       "SELECT o.spot_count, o.stake, sum(o.stake), count(*),"
                       " sum(o.bank_before - o.bank_after)"
                       " FROM draw d JOIN card_outcome o ON o.draw_id = d.id"
                       " WHERE o.stake > 0 AND " + in_range(scope, "d") +
                       " GROUP BY o.spot_count, o.stake",
                       scope);
  while (s.step()) {
    BetMoney m;
    const int stake = static_cast<int>(s.integer(1));
    m.bet = s.real(2);
    m.decisions = s.integer(3);
    m.stake_squares = static_cast<double>(stake) * stake * static_cast<double>(m.decisions);
    m.house = s.real(4);
    t.keno[{static_cast<int>(s.integer(0)), stake}] = m;
  }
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
