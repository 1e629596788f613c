// The odds of every spot, found by playing the table's own rules on scratch copies of the game.
//
// A state of the chain is the game at the start of a roll, after the player has put his bet back
// on the spot (when it came down and the spot is open now). Each of the 36 dice outcomes is played
// from a copy of it through play_roll, the same steps the roll sequence plays. States that
// settlement cannot tell apart (same shooter situation, same bet, same come point) are merged,
// which keeps the chain small; check_state_merging tests that. The long-run shares of the states follow from the chain's balance equations.
#include "craps/odds.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "craps/craps.h"
#include "craps/roll_core.h"

namespace felt::craps {
namespace {

constexpr int kPlayer = 1;
constexpr Single kStake = 10;  // within every spot's house limit; figures are per dollar
constexpr int kOutcomes = 36;

bool on_table(const PlayerRecord& r) { return spot_of(r) != Spot::none && r.bet_amount > 0; }

// Come and don't come need a point, the line bets a come-out, as the bet entry allows them.
bool spot_open(const CrapsGame& game, Spot spot) {
  if (is_come_spot(spot)) return game.point != 0;
  if (is_line_spot(spot)) return game.point == 0;
  return true;
}

// The bet entry's own storing step, for the one player of the scratch table.
void place_bet(CrapsGame& game, Spot spot) {
  game.players[kPlayer].bet_amount = kStake;
  store_bet(game, kPlayer, spot);
}

// The player keeps a bet on the spot: one that came down goes back as soon as the spot is open.
void keep_bet_on(CrapsGame& game, Spot spot) {
  if (spot != Spot::none && !on_table(game.players[kPlayer]) && spot_open(game, spot)) place_bet(game, spot);
}

struct RollResult {
  double net;        // bank change per dollar staked
  double decisions;  // stakes counted as bet (a roll that wins or loses the bet counts one)
};

// The bank and the total bet start from 0 so that what the roll moved can be read off them.
RollResult roll_result(CrapsGame& game, int die1, int die2) {
  game.players[kPlayer].bank = 0;
  game.total_bet_to_date = Double(0);
  game.house_profit_to_date = Double(0);
  game.house_pl_today = 0;
  const RollOutcome roll = play_roll(game, static_cast<Int16>(die1), static_cast<Int16>(die2));
  return {static_cast<double>(roll.players[kPlayer].bank_after) / kStake,
          static_cast<double>(roll.total_bet_to_date.value()) / kStake};
}

// Everything settlement and the shooter decision read from a state at the start of a roll.
using StateKey = std::tuple<int, bool, Spot, Single, int, bool, int, bool>;

StateKey key_of(const CrapsGame& game) {
  const PlayerRecord& r = game.players[kPlayer];
  const bool waiting_for_come_out = r.come_roll != kNoComeRoll && r.come_point == kNoRoll;
  return {game.point, game.new_shooter_due, spot_of(r), r.bet_amount, r.box_number, r.hardway_flag,
          r.come_point, waiting_for_come_out};
}

ShooterGroup group_of(int point) {
  switch (point) {
    case 4: case 10: return ShooterGroup::point_4_10;
    case 5: case 9: return ShooterGroup::point_5_9;
    case 6: case 8: return ShooterGroup::point_6_8;
    default: return ShooterGroup::coming_out;
  }
}

struct Node {
  CrapsGame game;  // at the start of a roll, the bet (re)placed
  std::array<int, kOutcomes> next{};
  std::array<RollResult, kOutcomes> result{};
};

struct Chain {
  std::vector<Node> nodes;
  int merge_mismatches = 0;
  std::vector<int> merges_checked;  // by node
};

// Merges into one state that are played through to compare: the first few cover the different
// ways of reaching it without replaying every roll of the chain twice.
constexpr int kMergesChecked = 4;

bool same_outcomes(const CrapsGame& a, const CrapsGame& b, Spot spot) {
  for (int o = 0; o < kOutcomes; ++o) {
    CrapsGame x = a;
    CrapsGame y = b;
    const RollResult rx = roll_result(x, o / 6 + 1, o % 6 + 1);
    const RollResult ry = roll_result(y, o / 6 + 1, o % 6 + 1);
    keep_bet_on(x, spot);
    keep_bet_on(y, spot);
    if (rx.net != ry.net || rx.decisions != ry.decisions || key_of(x) != key_of(y)) return false;
  }
  return true;
}

Chain build_chain(Spot spot, bool check_merging) {
  Chain chain;
  std::map<StateKey, int> index;
  CrapsGame start;
  keep_bet_on(start, spot);
  index.emplace(key_of(start), 0);
  chain.nodes.push_back({start, {}, {}});
  chain.merges_checked.push_back(0);
  for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
    for (int o = 0; o < kOutcomes; ++o) {
      CrapsGame game = chain.nodes[i].game;
      const RollResult result = roll_result(game, o / 6 + 1, o % 6 + 1);
      keep_bet_on(game, spot);
      const auto [it, added] = index.emplace(key_of(game), static_cast<int>(chain.nodes.size()));
      if (added) {
        chain.nodes.push_back({game, {}, {}});
        chain.merges_checked.push_back(0);
      } else if (check_merging && chain.merges_checked[it->second] < kMergesChecked) {
        ++chain.merges_checked[it->second];
        if (!same_outcomes(game, chain.nodes[it->second].game, spot)) ++chain.merge_mismatches;
      }
      chain.nodes[i].next[o] = it->second;
      chain.nodes[i].result[o] = result;
    }
  }
  return chain;
}

// Long-run share of each state: the solution of pi = pi P with the shares adding up to 1
// (Gaussian elimination; the chain has a single closed class, so the system has one solution).
std::vector<double> long_run_shares(const Chain& chain) {
  const std::size_t n = chain.nodes.size();
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    a[i][i] -= 1.0;
    for (int o = 0; o < kOutcomes; ++o)
      a[static_cast<std::size_t>(chain.nodes[i].next[o])][i] += 1.0 / kOutcomes;
  }
  // One balance equation is implied by the others: replace it by the sum of the shares.
  for (std::size_t j = 0; j < n; ++j) a[n - 1][j] = 1.0;
  a[n - 1][n] = 1.0;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col + 1; row < n; ++row)
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    std::swap(a[col], a[pivot]);
    for (std::size_t row = 0; row < n; ++row) {
      if (row == col || a[row][col] == 0.0) continue;
      const double f = a[row][col] / a[col][col];
      for (std::size_t k = col; k <= n; ++k) a[row][k] -= f * a[col][k];
    }
  }
  std::vector<double> share(n);
  for (std::size_t i = 0; i < n; ++i) share[i] = a[i][n] / a[i][i];
  return share;
}

// Shares below this are rounding noise of states the long run never visits.
constexpr double kNoShare = 1e-12;

}  // namespace

std::array<double, kShooterGroups> shooter_shares() {
  const Chain chain = build_chain(Spot::none, false);
  const std::vector<double> share = long_run_shares(chain);
  std::array<double, kShooterGroups> groups{};
  for (std::size_t i = 0; i < chain.nodes.size(); ++i)
    groups[static_cast<int>(group_of(chain.nodes[i].game.point))] += share[i];
  return groups;
}

SpotOdds spot_odds(Spot spot) {
  const Chain chain = build_chain(spot, false);
  const std::vector<double> share = long_run_shares(chain);
  std::array<double, kShooterGroups> money{};     // share-weighted net per roll, bet on the table
  std::array<double, kShooterGroups> on_rolls{};  // share of rolls with the bet on the table
  double decisions = 0;
  for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
    const Node& node = chain.nodes[i];
    if (share[i] < kNoShare || !on_table(node.game.players[kPlayer])) continue;
    double net = 0;
    double decided = 0;
    for (const RollResult& r : node.result) {
      net += r.net;
      decided += r.decisions;
    }
    const int g = static_cast<int>(group_of(node.game.point));
    money[g] += share[i] * net / kOutcomes;
    on_rolls[g] += share[i];
    decisions += share[i] * decided / kOutcomes;
  }
  SpotOdds odds;
  odds.spot = spot;
  double all_money = 0;
  double all_rolls = 0;
  for (int g = 0; g < kShooterGroups; ++g) {
    if (on_rolls[g] > kNoShare) odds.per_roll[g] = money[g] / on_rolls[g];
    all_money += money[g];
    all_rolls += on_rolls[g];
  }
  odds.per_roll_overall = all_money / all_rolls;
  odds.per_decision = all_money / decisions;
  odds.rolls_per_decision = all_rolls / decisions;
  return odds;
}

CrapsOdds craps_odds() {
  CrapsOdds odds;
  odds.shooter_share = shooter_shares();
  for (Spot spot : kAllSpots) odds.spots[number(spot)] = spot_odds(spot);
  return odds;
}

int check_state_merging(Spot spot) { return build_chain(spot, true).merge_mismatches; }

}  // namespace felt::craps
