// The players' figures; see statistics.h. A seat's name at a roll or game is the one its last
// command before it carried (every command carries the seat's name as it then stood; a cancel
// the leaver's, and the seat's next bet, the only way back to an outcome, the new one), or the
// one the session found. Names change rarely, so they are few runs per seat.
//
// A journal of a million rolls holds millions of outcomes and money steps: joining them row by
// row costs a lookup each, seconds in all. Instead each table is read once in its own order and
// matched here: the rolls (session and place: SQLite reads them from the narrow statistics index
// on session and place), the outcomes, the money steps.
#include <algorithm>
#include <map>
#include <set>

#include "statistics/session_summary.h"
#include "statistics/statistics.h"
#include "statistics/statistics_query.h"
#include "statistics/statistics_tally.h"

namespace felt::journal {
namespace {

using detail::Play;
using detail::PlayerSums;
using detail::Plays;
using detail::Scope;

// Where a seat's name changed, in session order.
struct NameRun {
  std::int64_t from_seq = 0;
  std::string name;
};
using NameRuns = std::map<std::pair<std::int64_t, int>, std::vector<NameRun>>;  // (session, seat)

// The seats of the scope's sessions (all when it names none).
NameRuns name_runs(Database& db, const Scope& scope) {
  NameRuns runs;
  std::string only;
  if (scope.range.kind == Range::Kind::session) only = " AND x.session_id = ?1";
  if (scope.sessions) only += " AND x.session_id IN " + detail::id_list(*scope.sessions);
  Statement s = db.prepare(
      "SELECT session_id, seat, 0, rtrim(name) FROM seat x WHERE 1" + only +
      " UNION ALL SELECT session_id, seat, seq, rtrim(name) FROM command x"
      "   WHERE seat IS NOT NULL AND name IS NOT NULL" + only +
      " ORDER BY 1, 2, 3");
  if (scope.range.kind == Range::Kind::session) s.bind(1, scope.range.session);
  while (s.step()) {
    std::vector<NameRun>& seat = runs[{s.integer(0), static_cast<int>(s.integer(1))}];
    std::string name = s.text(3);
    if (seat.empty() || seat.back().name != name) seat.push_back({s.integer(2), std::move(name)});
  }
  return runs;
}

// A seat nobody named keeps its table's default name: it is no player (pooled, every such seat
// of every session would read as one player with all their money).
bool unnamed(const std::string& table, const std::string& name) {
  return name.empty() || (table == "craps" && name == "Player") ||
         (table == "keno" && name == "Card");
}

class Players {
 public:
  Players(Database& db, const Scope& scope) : runs_(name_runs(db, scope)) {}

  // The running sums of the name seat `seat` had at `play`; none outside the range.
  PlayerSums* at(const std::string& table, const Play& play, int seat) {
    const auto found = runs_.find({play.session, seat});
    if (found == runs_.end()) return nullptr;
    const std::vector<NameRun>& runs = found->second;
    // The last change before the play (commands and plays never share a seq).
    auto it = std::upper_bound(runs.begin(), runs.end(), play.seq,
                               [](std::int64_t seq, const NameRun& r) { return seq < r.from_seq; });
    if (it == runs.begin()) return nullptr;
    const std::string& name = std::prev(it)->name;
    if (unnamed(table, name)) return nullptr;
    return &sums_.by_name[{table, name}];
  }
  detail::PlayerTally& sums() { return sums_; }

 private:
  NameRuns runs_;
  detail::PlayerTally sums_;
};

// The rows of one outcome table for the plays, a play's rows together (its id first in the
// table's key, so the key's own index gives that order): the whole table when the plays are all
// of them, else the span of their ids.
Statement outcome_rows(Database& db, const std::string& columns, const std::string& table,
                       const std::string& play_column, const Plays& plays, bool everything,
                       const std::string& where = "1") {
  std::string sql = "SELECT " + columns + " FROM " + table + " WHERE " + where;
  if (!everything) sql += " AND " + play_column + " BETWEEN ?1 AND ?2";
  Statement s = db.prepare(sql + " ORDER BY " + play_column);
  if (!everything) s.bind(1, plays.first()).bind(2, plays.last());
  return s;
}

// Counts a play once for a name, however many of its seats or cards the name had in it (the
// rows of one play come together).
void count_play(PlayerSums& sums, std::int64_t play, std::int64_t& last_counted) {
  if (last_counted == play) return;
  last_counted = play;
  ++sums.plays;
}

}  // namespace

namespace detail {

PlayerTally player_rows(Database& db, const Scope& scope) {
  if (scope.empty()) return {};
  const bool everything = scope.range.kind == Range::Kind::all_time && !scope.sessions;
  Players players(db, scope);
  std::map<const PlayerSums*, std::int64_t> last_counted;  // play ids start at 1
  {
    const Plays rolls(db, "roll", scope);
    Statement outcomes = outcome_rows(db, "roll_id, seat, bank_after - bank_before", "roll_outcome",
                                      "roll_id", rolls, everything);
    while (!rolls.empty() && outcomes.step()) {
      const Play* play = rolls.find(outcomes.integer(0));
      if (play == nullptr) continue;
      PlayerSums* sums = players.at("craps", *play, static_cast<int>(outcomes.integer(1)));
      if (sums == nullptr) continue;
      sums->sessions.insert(play->session);
      count_play(*sums, outcomes.integer(0), last_counted[sums]);
      sums->net += outcomes.real(2);
    }
    Statement steps = outcome_rows(db, "roll_id, seat, stake", "money_step", "roll_id", rolls,
                                   everything, "counted");
    while (!rolls.empty() && steps.step()) {
      const Play* play = rolls.find(steps.integer(0));
      if (play == nullptr) continue;
      if (PlayerSums* sums = players.at("craps", *play, static_cast<int>(steps.integer(1))))
        sums->bet += steps.real(2);
    }
  }
  {
    const Plays draws(db, "draw", scope);
    Statement outcomes = outcome_rows(db, "draw_id, card, stake, bank_after - bank_before",
                                      "card_outcome", "draw_id", draws, everything);
    while (!draws.empty() && outcomes.step()) {
      const Play* play = draws.find(outcomes.integer(0));
      if (play == nullptr) continue;
      PlayerSums* sums = players.at("keno", *play, static_cast<int>(outcomes.integer(1)));
      if (sums == nullptr) continue;
      sums->sessions.insert(play->session);
      count_play(*sums, outcomes.integer(0), last_counted[sums]);
      sums->bet += outcomes.real(2);
      sums->net += outcomes.real(3);
    }
  }
  // A name that only bet on rolls out of the range is no player of it.
  std::erase_if(players.sums().by_name, [](const auto& entry) { return entry.second.plays == 0; });
  return std::move(players.sums());
}

}  // namespace detail

std::vector<PlayerFigures> players(Database& db, const Range& range) {
  detail::PlayerTally t = detail::range_sums(db, range, detail::stored_players, detail::player_rows);
  std::vector<PlayerFigures> out;
  for (auto& [key, sums] : t.by_name) {
    if (sums.plays == 0) continue;
    out.push_back({key.second, key.first, static_cast<std::int64_t>(sums.sessions.size()),
                   sums.plays, sums.bet, sums.net});
  }
  return out;
}

}  // namespace felt::journal
