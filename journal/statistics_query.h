// Pieces the statistics queries share (statistics.cpp, bet_statistics.cpp, fairness.cpp): the
// SQL condition that puts a roll or game in a Range, and its binding. Not for the lobby.
#pragma once

#include <string>
#include <string_view>

#include "journal/sqlite_db.h"
#include "journal/statistics.h"

namespace felt::journal::detail {

// A condition on the roll or draw row `alias` (its `at` and `session_id`) that holds for the
// rows in `range`. It uses the parameter ?1, which bind_range fills.
inline std::string in_range(const Range& range, std::string_view alias) {
  const std::string a(alias);
  switch (range.kind) {
    case Range::Kind::all_time: return "1";
    case Range::Kind::since: return a + ".at >= ?1";
    case Range::Kind::session: return a + ".session_id = ?1";
  }
  return "1";
}

inline void bind_range(Statement& s, const Range& range) {
  switch (range.kind) {
    case Range::Kind::all_time: break;
    case Range::Kind::since: s.bind(1, std::string_view(range.since)); break;
    case Range::Kind::session: s.bind(1, range.session); break;
  }
}

// A prepared statement for `sql` with the range bound.
inline Statement ranged(Database& db, const std::string& sql, const Range& range) {
  Statement s = db.prepare(sql);
  bind_range(s, range);
  return s;
}

}  // namespace felt::journal::detail
