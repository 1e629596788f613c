// Sessions and chart series from the journal; see statistics.h. The bets against their odds are
// in bet_statistics.cpp, the dice and draws in fairness.cpp, the players in player_statistics.cpp.
#include "journal/statistics.h"

#include <ctime>
#include <memory>
#include <system_error>

#include "journal/statistics_query.h"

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

// The session's rolls or games in the range: count, money bet, house result. Each reads only
// that session's rows (the by-session indexes).
void add_play_figures(Database& db, const Range& range, SessionFigures& f) {
  const bool craps = f.table == "craps";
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
    s.bind(2, f.id);
    s.step();
    return s;
  };
  f.plays = one(count_sql).integer(0);
  f.money_bet = one(money_sql).real(0);
  f.house_result = one(house_sql).real(0);
  if (f.money_bet != 0) f.hold = f.house_result / f.money_bet;
}

// "today" ranges find their rolls and games by time; the per-session queries of a since range
// look for a session's rows since a time; player names come from a seat's commands in order, and
// the players' figures read each roll's or game's session and place from a narrow index.
constexpr const char* kStatisticsIndexes =
    "CREATE INDEX IF NOT EXISTS statistics_roll_by_time ON roll(at);"
    "CREATE INDEX IF NOT EXISTS statistics_draw_by_time ON draw(at);"
    "CREATE INDEX IF NOT EXISTS statistics_roll_by_session_time ON roll(session_id, at);"
    "CREATE INDEX IF NOT EXISTS statistics_draw_by_session_time ON draw(session_id, at);"
    "CREATE INDEX IF NOT EXISTS statistics_command_by_seat ON command(session_id, seat, seq);"
    "CREATE INDEX IF NOT EXISTS statistics_roll_by_session_seq ON roll(session_id, seq);"
    "CREATE INDEX IF NOT EXISTS statistics_draw_by_session_seq ON draw(session_id, seq);";

// A journal last written by an older program lacks the statistics indexes: they are added once,
// when the file can be written (never created: no SQLITE_OPEN_CREATE). Anything in the way (a
// read-only file, a table holding the write lock, a damaged file) leaves the figures to be found
// without them, only slower.
void add_missing_indexes(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
  if (rc != SQLITE_OK) return;
  sqlite3_busy_timeout(raw, 200);
  sqlite3_stmt* version = nullptr;
  if (sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK) return;
  const bool has_tables = sqlite3_step(version) == SQLITE_ROW && sqlite3_column_int(version, 0) > 0;
  sqlite3_finalize(version);
  if (has_tables) sqlite3_exec(raw, kStatisticsIndexes, nullptr, nullptr, nullptr);
}

}  // namespace

std::optional<Database> open_for_statistics(const std::filesystem::path& file) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(file, ignored)) return std::nullopt;
  add_missing_indexes(file);
  Database db(file, Database::Access::read_only);
  // A journal without tables yet (version 0) has nothing to count.
  if (Statement v = db.prepare("PRAGMA user_version"); !v.step() || v.integer(0) == 0)
    return std::nullopt;
  return db;
}

void ensure_statistics_indexes(Database& db) { db.exec(kStatisticsIndexes); }

std::string journal_time(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  char tail[8];
  std::snprintf(tail, sizeof tail, ".%03dZ", static_cast<int>(ms));
  return std::string(text) + tail;
}

Range Range::today(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // midnight may lie on the other side of a clock change
  return since_time(journal_time(std::chrono::system_clock::from_time_t(std::mktime(&local))));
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

std::vector<SeriesPoint> session_result_series(Database& db, std::int64_t session,
                                               std::size_t max_points) {
  // One row per roll or game, in order (a session is one table, so one of the two is empty).
  Statement s = db.prepare(
      "SELECT coalesce((SELECT sum(o.bank_before - o.bank_after) FROM roll_outcome o"
      "   WHERE o.roll_id = r.id), 0) FROM roll r WHERE r.session_id = ?1"
      " UNION ALL "
      "SELECT coalesce((SELECT sum(o.bank_before - o.bank_after) FROM card_outcome o"
      "   WHERE o.draw_id = d.id), 0) FROM draw d WHERE d.session_id = ?1");
  s.bind(1, session);
  std::vector<double> to_date;
  double sum = 0;
  while (s.step()) {
    sum += s.real(0);
    to_date.push_back(sum);
  }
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
    sum += it->house_result;
    out.push_back({it->id, sum});
  }
  return out;
}

}  // namespace felt::journal
