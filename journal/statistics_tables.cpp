// The statistics' tables, indexes and triggers in the journal; see statistics_tables.h.
#include "journal/statistics_tables.h"

#include <string>

namespace felt::journal {
namespace {

// "today" ranges find their rolls and games by time; the per-session queries of a since range
// look for a session's rows since a time; player names come from a seat's commands in order, and
// the players' figures read each roll's or game's session and place from a narrow index.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS statistics_roll_by_time ON roll(at);"
    "CREATE INDEX IF NOT EXISTS statistics_draw_by_time ON draw(at);"
    "CREATE INDEX IF NOT EXISTS statistics_roll_by_session_time ON roll(session_id, at);"
    "CREATE INDEX IF NOT EXISTS statistics_draw_by_session_time ON draw(session_id, at);"
    "CREATE INDEX IF NOT EXISTS statistics_command_by_seat ON command(session_id, seat, seq);"
    "CREATE INDEX IF NOT EXISTS statistics_roll_by_session_seq ON roll(session_id, seq);"
    "CREATE INDEX IF NOT EXISTS statistics_draw_by_session_seq ON draw(session_id, seq);";

// One row per summarised session, and its money and players beside it. Counts are lists of
// whole numbers in a text; the series the doubles of the house result to date after each roll
// or game.
constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS statistics_session (
  session_id INTEGER PRIMARY KEY,
  layout INTEGER NOT NULL,
  first_at TEXT NOT NULL,
  plays INTEGER NOT NULL,
  money_bet REAL NOT NULL,
  house_result REAL NOT NULL,
  rolls INTEGER NOT NULL,
  totals TEXT NOT NULL,
  faces1 TEXT NOT NULL,
  faces2 TEXT NOT NULL,
  points_made INTEGER NOT NULL,
  points_set INTEGER NOT NULL,
  longest_hand INTEGER NOT NULL,
  games INTEGER NOT NULL,
  numbers TEXT NOT NULL,
  series BLOB NOT NULL,
  orders TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS statistics_money (
  session_id INTEGER NOT NULL,
  table_name TEXT NOT NULL,
  spot INTEGER NOT NULL,
  stake INTEGER NOT NULL,
  money_bet REAL NOT NULL,
  decisions INTEGER NOT NULL,
  stake_squares REAL NOT NULL,
  house_result REAL NOT NULL,
  outcomes INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (session_id, table_name, spot, stake)
);
CREATE TABLE IF NOT EXISTS statistics_player (
  session_id INTEGER NOT NULL,
  table_name TEXT NOT NULL,
  name TEXT NOT NULL,
  plays INTEGER NOT NULL,
  money_bet REAL NOT NULL,
  net_result REAL NOT NULL,
  PRIMARY KEY (session_id, table_name, name)
);
CREATE TRIGGER IF NOT EXISTS statistics_summary_parts AFTER DELETE ON statistics_session BEGIN
  DELETE FROM statistics_money WHERE session_id = old.session_id;
  DELETE FROM statistics_player WHERE session_id = old.session_id;
END;
)sql";

// The triggers that drop a summary when a row of its session is written afterwards: for each
// table, the session of a written row.
struct Watched {
  const char* table;
  const char* session_of_new;
  const char* session_of_old;
};
constexpr Watched kWatched[] = {
    {"seat", "new.session_id", "old.session_id"},
    {"command", "new.session_id", "old.session_id"},
    {"roll", "new.session_id", "old.session_id"},
    {"draw", "new.session_id", "old.session_id"},
    {"roll_outcome", "(SELECT session_id FROM roll WHERE id = new.roll_id)",
     "(SELECT session_id FROM roll WHERE id = old.roll_id)"},
    {"money_step", "(SELECT session_id FROM roll WHERE id = new.roll_id)",
     "(SELECT session_id FROM roll WHERE id = old.roll_id)"},
    {"card_outcome", "(SELECT session_id FROM draw WHERE id = new.draw_id)",
     "(SELECT session_id FROM draw WHERE id = old.draw_id)"},
    {"session", "new.id", "old.id"},
};

std::string trigger_sql() {
  std::string sql;
  auto drop = [](const std::string& session) {
    return "DELETE FROM statistics_session WHERE session_id = " + session + ";";
  };
  for (const Watched& w : kWatched) {
    const std::string name = std::string("statistics_stale_") + w.table;
    const std::string table = w.table;
    // A session row changes its end as it ends; only a change of what it is drops it.
    const std::string update =
        table == "session" ? "UPDATE OF id, table_name" : "UPDATE";
    if (table != "session") {
      sql += "CREATE TRIGGER IF NOT EXISTS " + name + "_insert AFTER INSERT ON " + table +
             " BEGIN " + drop(w.session_of_new) + " END;";
    }
    sql += "CREATE TRIGGER IF NOT EXISTS " + name + "_update AFTER " + update + " ON " + table +
           " BEGIN " + drop(w.session_of_old) + drop(w.session_of_new) + " END;";
    sql += "CREATE TRIGGER IF NOT EXISTS " + name + "_delete AFTER DELETE ON " + table +
           " BEGIN " + drop(w.session_of_old) + " END;";
  }
  return sql;
}

// A column a later layout added, added to a journal whose table an earlier one made.
void add_column(Database& db, const std::string& table, const std::string& column,
                const std::string& declaration) {
  Statement s = db.prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
  s.bind(1, std::string_view(table)).bind(2, std::string_view(column));
  if (!s.step()) db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration);
}

}  // namespace

void ensure_statistics_tables(Database& db) {
  db.exec(kIndexes);
  db.exec(kTables);
  add_column(db, "statistics_session", "orders", "TEXT NOT NULL DEFAULT ''");
  add_column(db, "statistics_money", "outcomes", "INTEGER NOT NULL DEFAULT 0");
  db.exec(trigger_sql());
}

}  // namespace felt::journal
