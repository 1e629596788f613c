// Sessions and chart series from the journal; see statistics.h. The bets against their odds are
// in bet_statistics.cpp, the dice and draws in fairness.cpp, the players in player_statistics.cpp.
#include "statistics/statistics.h"

#include <ctime>
#include <memory>
#include <system_error>

#include "journal/schema.h"
#include "journal/statistics_tables.h"
#include "statistics/session_summary.h"
#include "statistics/statistics_query.h"
#include "statistics/statistics_tally.h"

namespace felt::journal {
namespace {

using detail::in_range;
using detail::ranged;

// A session is in a range when one of its rolls or games is, or (a session range) by its id;
// since a time, a session begun since then counts even before its first roll.
std::string session_condition(const Range& range) {
  switch (range.kind) {
    case Range::Kind::all_time: return "1";
    case Range::Kind::session: return "s.id = ?1";
    case Range::Kind::since:
      return "(s.started_at >= ?1"
             " OR EXISTS (SELECT 1 FROM roll r WHERE r.session_id = s.id AND r.at >= ?1)"
             " OR EXISTS (SELECT 1 FROM draw d WHERE d.session_id = s.id AND d.at >= ?1))";
  }
  return "1";
}

// The session's rolls or games in the range: count, money bet, house result, from its summary
// when one stands for it.
void add_play_figures(Database& db, const Range& range, SessionFigures& f) {
  const std::optional<detail::PlayTally> stored = detail::stored_plays(db, range, f.id);
  const detail::PlayTally t = stored ? *stored : detail::play_rows(db, range, f.id, f.table == "craps");
  f.plays = t.plays;
  f.money_bet = t.money_bet;
  f.house_result = t.house;
  if (f.money_bet != 0) f.hold = f.house_result / f.money_bet;
}

// A journal last written by an older program lacks the statistics indexes and summaries: they
// are added when the file can be written (never created: no SQLITE_OPEN_CREATE), and every ended
// session without a summary gets one. Anything in the way (a read-only file, a table holding the
// write lock, a damaged file) leaves the figures to be found from the rows, only slower.
void prepare_for_statistics(const std::filesystem::path& file, const SummaryReport& progress) {
  try {
    Database db = open_journal(file, Database::Access::write_existing);
    sqlite3_busy_timeout(db.handle(), 200);
    if (Statement v = db.prepare("PRAGMA user_version"); !v.step() || v.integer(0) == 0) return;
    ensure_statistics_tables(db);
    summarise_ended_sessions(db, progress);
  } catch (const SqliteError&) {
    // Read from the rows instead.
  }
}

}  // namespace

std::optional<Database> open_for_reading(const std::filesystem::path& file) {
  if (!database_file_there(file)) return std::nullopt;
  Database db = open_journal(file, Database::Access::read_only);
  // A journal without tables yet (version 0) has nothing to count.
  if (Statement v = db.prepare("PRAGMA user_version"); !v.step() || v.integer(0) == 0)
    return std::nullopt;
  return db;
}

std::optional<Database> open_for_statistics(const std::filesystem::path& file,
                                            const SummaryReport& progress) {
  if (!database_file_there(file)) return std::nullopt;
  prepare_for_statistics(file, progress);
  return open_for_reading(file);
}

SessionPage sessions(Database& db, const Range& range, std::int64_t offset, std::int64_t limit) {
  SessionPage page;
  const std::string cond = session_condition(range);
  {
    Statement count = ranged(db, "SELECT count(*) FROM session s WHERE " + cond, range);
    count.step();
    page.total = count.integer(0);
  }
  // The length runs to the session's end, or to its last event while it is unfinished.
  Statement list = ranged(
      db,
      "SELECT s.id, s.table_name, s.started_at, coalesce(s.ended_at, ''),"
      " coalesce(s.ended_how, ''),"
      " (julianday(coalesce(s.ended_at, max(s.started_at,"
      "   coalesce((SELECT at FROM roll WHERE session_id = s.id ORDER BY id DESC LIMIT 1), ''),"
      "   coalesce((SELECT at FROM draw WHERE session_id = s.id ORDER BY id DESC LIMIT 1), ''),"
      "   coalesce((SELECT at FROM command WHERE session_id = s.id ORDER BY id DESC LIMIT 1),"
      "            ''))))"
      "  - julianday(s.started_at)) * 86400.0"
      " FROM session s WHERE " + cond + " ORDER BY s.id DESC LIMIT ?2 OFFSET ?3",
      range);
  list.bind(2, limit).bind(3, offset);
  while (list.step()) {
    SessionFigures f;
    f.id = list.integer(0);
    f.table = list.text(1);
    f.started_at = list.text(2);
    f.ended_at = list.text(3);
    f.ended_how = list.text(4);
    f.length_seconds = list.real(5);
    page.sessions.push_back(std::move(f));
  }
  for (SessionFigures& f : page.sessions) add_play_figures(db, range, f);
  return page;
}

namespace detail {

PlayTally play_rows(Database& db, const Range& range, std::int64_t session, bool craps) {
  const std::string play = craps ? "roll" : "draw";
  const std::string cond = in_range(range, "p");
  const std::string count_sql =
      "SELECT count(*) FROM " + play + " p WHERE p.session_id = ?2 AND " + cond;
  const std::string money_sql =
      craps ? "SELECT coalesce(sum(m.stake), 0) FROM roll p JOIN money_step m ON m.roll_id = p.id"
              " WHERE p.session_id = ?2 AND m.counted AND " + cond
            : "SELECT coalesce(sum(o.stake), 0) FROM draw p JOIN card_outcome o"
              " ON o.draw_id = p.id WHERE p.session_id = ?2 AND " + cond;
  const std::string house_sql =
      craps ? "SELECT coalesce(sum(o.bank_before - o.bank_after), 0) FROM roll p"
              " JOIN roll_outcome o ON o.roll_id = p.id WHERE p.session_id = ?2 AND " + cond
            : "SELECT coalesce(sum(o.bank_before - o.bank_after), 0) FROM draw p"
              " JOIN card_outcome o ON o.draw_id = p.id WHERE p.session_id = ?2 AND " + cond;
  auto one = [&](const std::string& sql) {
    Statement s = ranged(db, sql, range);
    s.bind(2, session);
    s.step();
    return s;
  };
  PlayTally t;
  t.plays = one(count_sql).integer(0);
  t.money_bet = one(money_sql).real(0);
  t.house = one(house_sql).real(0);
  return t;
}

std::vector<double> series_rows(Database& db, std::int64_t session) {
  // One row per outcome (or per roll or game without one), in order of play (a session is one
  // table, so one of the two halves is empty).
  Statement s = db.prepare(
      "SELECT r.id, o.bank_before - o.bank_after FROM roll r LEFT JOIN roll_outcome o"
      " ON o.roll_id = r.id WHERE r.session_id = ?1"
      " UNION ALL "
      "SELECT d.id, o.bank_before - o.bank_after FROM draw d LEFT JOIN card_outcome o"
      " ON o.draw_id = d.id WHERE d.session_id = ?1 ORDER BY 1");
  s.bind(1, session);
  std::vector<double> to_date;
  double sum = 0, this_play = 0;
  std::int64_t play = -1;
  while (s.step()) {
    if (s.integer(0) != play) {
      if (play != -1) to_date.push_back(sum += this_play);
      play = s.integer(0);
      this_play = 0;
    }
    if (!s.is_null(1)) this_play += s.real(1);
  }
  if (play != -1) to_date.push_back(sum += this_play);
  return to_date;
}

}  // namespace detail

std::vector<SeriesPoint> session_result_series(Database& db, std::int64_t session,
                                               std::size_t max_points) {
  std::optional<std::vector<double>> stored = detail::stored_series(db, session);
  const std::vector<double> to_date = stored ? std::move(*stored) : detail::series_rows(db, session);
  std::vector<SeriesPoint> out;
  const std::size_t n = to_date.size();
  if (n == 0 || max_points == 0) return out;
  if (n <= max_points) {
    for (std::size_t i = 0; i < n; ++i) out.push_back({static_cast<std::int64_t>(i + 1), to_date[i]});
    return out;
  }
  // The last point of each of max_points runs of (nearly) equal length; the final run ends at n.
  for (std::size_t k = 1; k <= max_points; ++k) {
    const std::size_t end = k * n / max_points;  // 1-based place of the run's last play
    out.push_back({static_cast<std::int64_t>(end), to_date[end - 1]});
  }
  return out;
}

std::vector<SeriesPoint> sessions_result_series(Database& db, const Range& range) {
  SessionPage all = sessions(db, range, 0, -1);  // LIMIT -1: every session
  std::vector<SeriesPoint> out;
  double sum = 0;
  for (auto it = all.sessions.rbegin(); it != all.sessions.rend(); ++it) {
    if (it->plays == 0) continue;  // nothing played: no point of its own
    sum += it->house_result;
    out.push_back({it->id, sum});
  }
  return out;
}

}  // namespace felt::journal
