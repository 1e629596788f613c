// The migration steps; see schema.h. A step is never edited once released: a change to the
// tables is a new step appended to kSteps.
#include "journal/schema.h"

#include <array>
#include <string>

namespace felt::journal {
namespace {

// Amounts a game holds in single precision are REAL (exact). The 56-bit figures are REAL for
// queries beside a *_exact text that gives the value back bit for bit (exact_number.h).
constexpr const char* kVersion1 = R"sql(
CREATE TABLE session (
  id INTEGER PRIMARY KEY,
  table_name TEXT NOT NULL,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  ended_how TEXT,
  end_detail INTEGER,
  seed INTEGER NOT NULL,
  pid INTEGER NOT NULL
);
CREATE TABLE seat (
  session_id INTEGER NOT NULL REFERENCES session(id),
  seat INTEGER NOT NULL,
  name TEXT NOT NULL,
  bank REAL NOT NULL,
  bank_exact TEXT NOT NULL,
  bet_amount REAL NOT NULL,
  bet_spot INTEGER NOT NULL,
  spots TEXT,
  PRIMARY KEY (session_id, seat)
);
CREATE TABLE command (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES session(id),
  seq INTEGER NOT NULL,
  at TEXT NOT NULL,
  kind TEXT NOT NULL,
  seat INTEGER,
  amount REAL,
  spot INTEGER,
  spots TEXT,
  name TEXT,
  bank REAL,
  bank_exact TEXT
);
CREATE INDEX command_by_session ON command(session_id);
CREATE TABLE roll (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES session(id),
  seq INTEGER NOT NULL,
  at TEXT NOT NULL,
  roll_number INTEGER NOT NULL,
  die1 INTEGER NOT NULL,
  die2 INTEGER NOT NULL,
  total INTEGER NOT NULL,
  shooter TEXT NOT NULL,
  point_before INTEGER NOT NULL,
  point_after INTEGER NOT NULL,
  new_shooter_before INTEGER NOT NULL,
  new_shooter_after INTEGER NOT NULL,
  dice_passed INTEGER NOT NULL,
  house_pl_today REAL NOT NULL,
  rolls_today REAL NOT NULL,
  roll_tally INTEGER NOT NULL,
  house_profit_to_date REAL NOT NULL,
  house_profit_to_date_exact TEXT NOT NULL,
  total_bet_to_date REAL NOT NULL,
  total_bet_to_date_exact TEXT NOT NULL,
  rolls_to_date REAL NOT NULL,
  rolls_to_date_exact TEXT NOT NULL
);
CREATE INDEX roll_by_session ON roll(session_id);
CREATE TABLE roll_outcome (
  roll_id INTEGER NOT NULL REFERENCES roll(id),
  seat INTEGER NOT NULL,
  spot INTEGER NOT NULL,
  stake REAL NOT NULL,
  collected REAL NOT NULL,
  paid REAL NOT NULL,
  commission REAL NOT NULL,
  taken_down INTEGER NOT NULL,
  bet_after INTEGER NOT NULL,
  bank_before REAL NOT NULL,
  bank_after REAL NOT NULL,
  PRIMARY KEY (roll_id, seat)
);
CREATE TABLE money_step (
  roll_id INTEGER NOT NULL REFERENCES roll(id),
  seat INTEGER NOT NULL,
  step INTEGER NOT NULL,
  kind TEXT NOT NULL,
  stake REAL NOT NULL,
  commission REAL NOT NULL,
  multiple REAL NOT NULL,
  win REAL NOT NULL,
  counted INTEGER NOT NULL,
  PRIMARY KEY (roll_id, seat, step)
);
CREATE TABLE draw (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES session(id),
  seq INTEGER NOT NULL,
  at TEXT NOT NULL,
  numbers TEXT NOT NULL,
  games_today REAL NOT NULL,
  games_today_exact TEXT NOT NULL,
  games_to_date REAL NOT NULL,
  games_to_date_exact TEXT NOT NULL,
  house_pl_today REAL NOT NULL,
  house_pl_today_exact TEXT NOT NULL,
  house_profit_to_date REAL NOT NULL,
  house_profit_to_date_exact TEXT NOT NULL,
  total_bet_to_date REAL NOT NULL,
  total_bet_to_date_exact TEXT NOT NULL
);
CREATE INDEX draw_by_session ON draw(session_id);
CREATE TABLE card_outcome (
  draw_id INTEGER NOT NULL REFERENCES draw(id),
  card INTEGER NOT NULL,
  stake INTEGER NOT NULL,
  spot_count INTEGER NOT NULL,
  spots TEXT NOT NULL,
  hits INTEGER NOT NULL,
  paid INTEGER NOT NULL,
  bank_before REAL NOT NULL,
  bank_before_exact TEXT NOT NULL,
  bank_after REAL NOT NULL,
  bank_after_exact TEXT NOT NULL,
  PRIMARY KEY (draw_id, card)
);
)sql";

// Where an interrupted session can be taken up again: the statistics file as F10 then Y would
// have written it after the session's last completed roll or game, byte for byte. One row per
// session, replaced by every roll or game in the same transaction, so the journal does not grow
// by a file per roll.
constexpr const char* kVersion2 = R"sql(
CREATE TABLE resume_point (
  session_id INTEGER PRIMARY KEY REFERENCES session(id),
  seq INTEGER NOT NULL,
  after_roll INTEGER NOT NULL,
  taken_at TEXT NOT NULL,
  image BLOB NOT NULL
);
)sql";

// kSteps[n] takes a journal from version n to n + 1.
constexpr std::array kSteps{kVersion1, kVersion2};
static_assert(kSteps.size() == kSchemaVersion);

int user_version(Database& db) {
  Statement s = db.prepare("PRAGMA user_version");
  s.step();
  return static_cast<int>(s.integer(0));
}

}  // namespace

void create_or_migrate(Database& db) {
  if (user_version(db) == kSchemaVersion) return;
  // Immediate: a second table opening the same new journal waits here instead of racing.
  db.exec("BEGIN IMMEDIATE");
  try {
    const int found = user_version(db);  // again, under the write lock
    if (found > kSchemaVersion) {
      throw std::runtime_error("written by a newer program (schema version " +
                               std::to_string(found) + ")");
    }
    for (int v = found; v < kSchemaVersion; ++v) db.exec(kSteps[static_cast<std::size_t>(v)]);
    db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    db.exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace felt::journal
