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

#include "journal/statistics.h"
#include "journal/statistics_query.h"

namespace felt::journal {
namespace {

using detail::Play;
using detail::Plays;

// Where a seat's name changed, in session order.
struct NameRun {
  std::int64_t from_seq = 0;
  std::string name;
};
using NameRuns = std::map<std::pair<std::int64_t, int>, std::vector<NameRun>>;  // (session, seat)

NameRuns name_runs(Database& db) {
  NameRuns runs;
  Statement s = db.prepare(
      "SELECT session_id, seat, 0, rtrim(name) FROM seat"
      " UNION ALL SELECT session_id, seat, seq, rtrim(name) FROM command"
      "   WHERE seat IS NOT NULL AND name IS NOT NULL"
      " ORDER BY 1, 2, 3");
  while (s.step()) {
    std::vector<NameRun>& seat = runs[{s.integer(0), static_cast<int>(s.integer(1))}];
    std::string name = s.text(3);
    if (seat.empty() || seat.back().name != name) seat.push_back({s.integer(2), std::move(name)});
  }
  return runs;
}

struct Sums {
  std::set<std::int64_t> sessions;
  std::int64_t plays = 0;
  double bet = 0;
  double net = 0;
};

class Players {
 public:
  Players(Database& db) : runs_(name_runs(db)) {}

  // The running sums of the name seat `seat` had at `play`; none outside the range.
  Sums* at(const std::string& table, const Play& play, int seat) {
    const auto found = runs_.find({play.session, seat});
    if (found == runs_.end()) return nullptr;
    const std::vector<NameRun>& runs = found->second;
    // The last change before the play (commands and plays never share a seq).
    auto it = std::upper_bound(runs.begin(), runs.end(), play.seq,
                               [](std::int64_t seq, const NameRun& r) { return seq < r.from_seq; });
    if (it == runs.begin()) return nullptr;
    const std::string& name = std::prev(it)->name;
    if (name.empty()) return nullptr;
    return &sums_[{table, name}];
  }
  std::map<std::pair<std::string, std::string>, Sums>& sums() { return sums_; }

 private:
  NameRuns runs_;
  std::map<std::pair<std::string, std::string>, Sums> sums_;
};

}  // namespace

std::vector<PlayerFigures> players(Database& db, const Range& range) {
  Players players(db);
  {
    const Plays rolls(db, "roll", range);
    Statement outcomes = db.prepare(
        "SELECT roll_id, seat, bank_after - bank_before FROM roll_outcome ORDER BY rowid");
    while (outcomes.step()) {
      const Play* play = rolls.find(outcomes.integer(0));
      if (play == nullptr) continue;
      Sums* sums = players.at("craps", *play, static_cast<int>(outcomes.integer(1)));
      if (sums == nullptr) continue;
      sums->sessions.insert(play->session);
      ++sums->plays;
      sums->net += outcomes.real(2);
    }
    Statement steps = db.prepare(
        "SELECT roll_id, seat, stake FROM money_step WHERE counted ORDER BY rowid");
    while (steps.step()) {
      const Play* play = rolls.find(steps.integer(0));
      if (play == nullptr) continue;
      if (Sums* sums = players.at("craps", *play, static_cast<int>(steps.integer(1))))
        sums->bet += steps.real(2);
    }
  }
  {
    const Plays draws(db, "draw", range);
    Statement outcomes = db.prepare(
        "SELECT draw_id, card, stake, bank_after - bank_before FROM card_outcome ORDER BY rowid");
    while (outcomes.step()) {
      const Play* play = draws.find(outcomes.integer(0));
      if (play == nullptr) continue;
      Sums* sums = players.at("keno", *play, static_cast<int>(outcomes.integer(1)));
      if (sums == nullptr) continue;
      sums->sessions.insert(play->session);
      ++sums->plays;
      sums->bet += outcomes.real(2);
      sums->net += outcomes.real(3);
    }
  }
  std::vector<PlayerFigures> out;
  for (auto& [key, sums] : players.sums()) {
    if (sums.plays == 0) continue;  // a name that only bet on rolls out of the range
    out.push_back({key.second, key.first, static_cast<std::int64_t>(sums.sessions.size()),
                   sums.plays, sums.bet, sums.net});
  }
  return out;
}

}  // namespace felt::journal
