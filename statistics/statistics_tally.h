// What the statistics figures are worked out from, as sums that add up: a session's summary
// holds one of each, and a range's figures are the stored summaries' sums plus the sums of the
// rows no summary stands for. Counts and maxima are exact; the money sums are the same sums in
// another order (floating point, so equal to the last few bits). Not for the lobby.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal/sqlite_db.h"
#include "statistics/statistics_query.h"

namespace felt::journal::detail {

// The money on one craps spot, or on one keno spot count at one bet size.
struct BetMoney {
  double bet = 0;
  std::int64_t decisions = 0;
  // The variance's weight: over the outcomes, the square of the stakes decided together (a
  // keno group of several bet sizes shares it by each card's spread, bet_statistics.cpp).
  double stake_squares = 0;
  double house = 0;
  std::int64_t outcomes = 0;  // rolls or games that decided it, each once
  void add(const BetMoney& o) {
    bet += o.bet;
    decisions += o.decisions;
    stake_squares += o.stake_squares;
    house += o.house;
    outcomes += o.outcomes;
  }
};

struct MoneyTally {
  std::map<int, BetMoney> craps;                // by spot
  std::map<std::pair<int, int>, BetMoney> keno;  // by (spot count, bet size)
  void add(const MoneyTally& o) {
    for (const auto& [k, m] : o.craps) craps[k].add(m);
    for (const auto& [k, m] : o.keno) keno[k].add(m);
  }
};

// Consecutive pairs of rolls or games within a session, for the order tests: how many, how many
// changed a two-way property (odd/even, low/high), and the sum of the products of the two
// values' distances from their mean (whole numbers, so the sums are exact).
struct OrderTally {
  std::int64_t pairs = 0;
  std::int64_t changes = 0;
  std::int64_t serial_pairs = 0;
  std::int64_t serial_sum = 0;
  void add(const OrderTally& o) {
    pairs += o.pairs;
    changes += o.changes;
    serial_pairs += o.serial_pairs;
    serial_sum += o.serial_sum;
  }
};

struct DiceTally {
  std::int64_t rolls = 0;
  std::array<std::int64_t, 11> totals{};                // 2..12
  std::array<std::array<std::int64_t, 6>, 2> faces{};  // each die, 1..6
  std::int64_t points_made = 0;
  std::int64_t points_set = 0;
  // A hand never runs over a session's end, so the longest is the longest of the sessions'.
  std::int64_t longest_hand = 0;
  std::int64_t longest_hand_session = 0;
  OrderTally order;
  void add(const DiceTally& o) {
    rolls += o.rolls;
    order.add(o.order);
    for (std::size_t i = 0; i < totals.size(); ++i) totals[i] += o.totals[i];
    for (std::size_t d = 0; d < 2; ++d)
      for (std::size_t i = 0; i < 6; ++i) faces[d][i] += o.faces[d][i];
    points_made += o.points_made;
    points_set += o.points_set;
    // On a tie the earlier session's hand stays, as in one pass over the rolls in order.
    if (o.longest_hand > longest_hand ||
        (o.longest_hand == longest_hand && o.longest_hand > 0 &&
         o.longest_hand_session < longest_hand_session)) {
      longest_hand = o.longest_hand;
      longest_hand_session = o.longest_hand_session;
    }
  }
};

struct DrawTally {
  std::int64_t games = 0;
  std::array<std::int64_t, 80> numbers{};  // 1..80
  OrderTally order;
  void add(const DrawTally& o) {
    games += o.games;
    order.add(o.order);
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] += o.numbers[i];
  }
};

struct PlayerSums {
  std::set<std::int64_t> sessions;
  std::int64_t plays = 0;
  double bet = 0;
  double net = 0;
  void add(const PlayerSums& o) {
    sessions.insert(o.sessions.begin(), o.sessions.end());
    plays += o.plays;
    bet += o.bet;
    net += o.net;
  }
};

// By (table, name).
struct PlayerTally {
  std::map<std::pair<std::string, std::string>, PlayerSums> by_name;
  void add(const PlayerTally& o) {
    for (const auto& [k, s] : o.by_name) by_name[k].add(s);
  }
};

// One session's rolls or games in a range: the sessions page's figures.
struct PlayTally {
  std::int64_t plays = 0;
  double money_bet = 0;
  double house = 0;
};

// The sums over the rows of a scope (the rows' own queries; no summary is read).
MoneyTally money_rows(Database& db, const Scope& scope);
DiceTally dice_rows(Database& db, const Scope& scope);
DrawTally draw_rows(Database& db, const Scope& scope);
PlayerTally player_rows(Database& db, const Scope& scope);
PlayTally play_rows(Database& db, const Range& range, std::int64_t session, bool craps);
// The house result to date after each roll or game of a session, in order.
std::vector<double> series_rows(Database& db, std::int64_t session);

}  // namespace felt::journal::detail
