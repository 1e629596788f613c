// Pieces the statistics queries share (statistics.cpp, bet_statistics.cpp, fairness.cpp,
// player_statistics.cpp, session_summary.cpp): the SQL condition that puts a roll or game in a
// Scope, its binding, and the rolls or games of a scope by id. Not for the lobby.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "journal/sqlite_db.h"
#include "statistics/range.h"

namespace felt::journal::detail {

// The rows a figure is worked out from: those of `range`, and of those only the sessions listed
// (none: every session). The list leaves out the sessions whose stored summaries stand for them.
struct Scope {
  Scope(Range r, std::optional<std::vector<std::int64_t>> only = std::nullopt)  // NOLINT: a Range is a Scope
      : range(std::move(r)), sessions(std::move(only)) {}
  Range range;
  std::optional<std::vector<std::int64_t>> sessions;
  // Nothing to read: every session is summarised.
  bool empty() const { return sessions && sessions->empty(); }
};

// "(1,5,7)": ids for an IN condition (numbers only, so nothing needs quoting).
inline std::string id_list(const std::vector<std::int64_t>& ids) {
  std::string list = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  return list + ")";
}

// A condition on the roll or draw row `alias` (its `at` and `session_id`) that holds for the
// rows in `scope`. It uses the parameter ?1, which bind_range fills.
inline std::string in_range(const Scope& scope, std::string_view alias) {
  const std::string a(alias);
  std::string c = "1";
  switch (scope.range.kind) {
    case Range::Kind::all_time: break;
    case Range::Kind::since: c = a + ".at >= ?1"; break;
    case Range::Kind::session: c = a + ".session_id = ?1"; break;
  }
  if (scope.sessions) c += " AND " + a + ".session_id IN " + id_list(*scope.sessions);
  return c;
}

inline void bind_range(Statement& s, const Scope& scope) {
  switch (scope.range.kind) {
    case Range::Kind::all_time: break;
    case Range::Kind::since: s.bind(1, std::string_view(scope.range.since)); break;
    case Range::Kind::session: s.bind(1, scope.range.session); break;
  }
}

// A prepared statement for `sql` with the range bound.
inline Statement ranged(Database& db, const std::string& sql, const Scope& scope) {
  Statement s = db.prepare(sql);
  bind_range(s, scope);
  return s;
}

// A roll's or game's session and place, by its id; session 0 for one outside the range.
struct Play {
  std::int64_t session = 0;
  std::int64_t seq = 0;
};

class Plays {
 public:
  // `table`: "roll" or "draw". SQLite reads them from the narrow statistics index on session
  // and place.
  Plays(Database& db, const std::string& table, const Scope& scope) {
    if (scope.empty()) return;
    Statement s = ranged(db,
                         "SELECT p.id, p.session_id, p.seq FROM " + table + " p WHERE " +
                             in_range(scope, "p"),
                         scope);
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> rows;
    while (s.step()) rows.emplace_back(s.integer(0), s.integer(1), s.integer(2));
    if (rows.empty()) return;
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
    first_ = std::get<0>(*lo);
    by_id_.resize(static_cast<std::size_t>(std::get<0>(*hi) - first_ + 1));
    for (const auto& [id, session, seq] : rows)
      by_id_[static_cast<std::size_t>(id - first_)] = {session, seq};
  }
  bool empty() const { return by_id_.empty(); }
  // The lowest and highest id there (empty: 0 and -1).
  std::int64_t first() const { return first_; }
  std::int64_t last() const { return first_ + static_cast<std::int64_t>(by_id_.size()) - 1; }
  const Play* find(std::int64_t id) const {
    if (id < first_ || id - first_ >= static_cast<std::int64_t>(by_id_.size())) return nullptr;
    const Play& p = by_id_[static_cast<std::size_t>(id - first_)];
    return p.session != 0 ? &p : nullptr;
  }

 private:
  std::int64_t first_ = 0;
  std::vector<Play> by_id_;  // dense: ids of one journal are nearly consecutive
};

}  // namespace felt::journal::detail
