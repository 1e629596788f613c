// The migration steps; see schema.h. A step is never edited once released: a change to the
// tables is a new step appended to kSteps.
#include "journal/schema.h"

#include <array>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "journal/statistics_tables.h"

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

// What a session started from, so that nothing older is ever written over a newer statistics
// file: a digest of the file's bytes as the table loaded it (session_start.h) and its count to
// date (rolls or games) then, exact, to name the difference.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE session ADD COLUMN file_digest TEXT;
ALTER TABLE session ADD COLUMN count_at_start_exact TEXT;
)sql";

// Narrower: the outcome tables are each one B-tree keyed by their primary key (WITHOUT ROWID),
// instead of a table beside an index that repeats every key, and the session indexes the
// statistics' indexes begin with are gone. Rows, columns and their meaning stay as they were; each
// roll or game touches fewer pages, so it is written with fewer bytes. The new tables are built
// under a scratch name and renamed, so that every row moves over in this one transaction; the
// statistics' triggers on the old tables go with them and are made again on the new ones
// (create_or_migrate).
constexpr const char* kVersion4 = R"sql(
DROP INDEX IF EXISTS command_by_session;
DROP INDEX IF EXISTS roll_by_session;
DROP INDEX IF EXISTS draw_by_session;
CREATE TABLE roll_outcome_narrow (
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
) WITHOUT ROWID;
INSERT INTO roll_outcome_narrow (roll_id, seat, spot, stake, collected, paid, commission,
    taken_down, bet_after, bank_before, bank_after)
  SELECT roll_id, seat, spot, stake, collected, paid, commission, taken_down, bet_after,
    bank_before, bank_after FROM roll_outcome;
DROP TABLE roll_outcome;
ALTER TABLE roll_outcome_narrow RENAME TO roll_outcome;
CREATE TABLE money_step_narrow (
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
) WITHOUT ROWID;
INSERT INTO money_step_narrow (roll_id, seat, step, kind, stake, commission, multiple, win,
    counted)
  SELECT roll_id, seat, step, kind, stake, commission, multiple, win, counted FROM money_step;
DROP TABLE money_step;
ALTER TABLE money_step_narrow RENAME TO money_step;
CREATE TABLE card_outcome_narrow (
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
) WITHOUT ROWID;
INSERT INTO card_outcome_narrow (draw_id, card, stake, spot_count, spots, hits, paid,
    bank_before, bank_before_exact, bank_after, bank_after_exact)
  SELECT draw_id, card, stake, spot_count, spots, hits, paid, bank_before, bank_before_exact,
    bank_after, bank_after_exact FROM card_outcome;
DROP TABLE card_outcome;
ALTER TABLE card_outcome_narrow RENAME TO card_outcome;
)sql";

// kSteps[n] takes a journal from version n to n + 1.
constexpr std::array kSteps{kVersion1, kVersion2, kVersion3, kVersion4};
static_assert(kSteps.size() == kSchemaVersion);

int user_version(Database& db) {
  Statement s = db.prepare("PRAGMA user_version");
  s.step();
  return static_cast<int>(s.integer(0));
}

// As long as a table waits for another's transaction (journal.cpp).
constexpr int kBusyTimeoutMs = 2000;

[[noreturn]] void refuse_newer(int found) {
  throw SqliteError(SQLITE_CANTOPEN,
                    "written by a newer program (schema version " + std::to_string(found) + ")");
}

// One object of a schema as sqlite_master lists it. Tables and indexes are ours by kind, name
// and table; a trigger's text counts too, since it is code that runs inside our transactions.
using SchemaObject = std::tuple<std::string, std::string, std::string, std::string>;

SchemaObject object_key(const std::string& type, const std::string& name,
                        const std::string& table, const std::string& sql) {
  return {type, name, table, type == "trigger" ? sql : std::string()};
}

std::set<SchemaObject> schema_objects(Database& db) {
  std::set<SchemaObject> out;
  Statement s = db.prepare("SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master");
  while (s.step()) out.insert(object_key(s.text(0), s.text(1), s.text(2), s.text(3)));
  return out;
}

// Everything any version of this program creates: the schema after each step, with the
// statistics tables.
std::set<SchemaObject> our_objects() {
  Database scratch(":memory:");
  std::set<SchemaObject> all;
  for (const char* step : kSteps) {
    scratch.exec(step);
    const std::set<SchemaObject> now = schema_objects(scratch);
    all.insert(now.begin(), now.end());
    ensure_statistics_tables(scratch);
    const std::set<SchemaObject> with_statistics = schema_objects(scratch);
    all.insert(with_statistics.begin(), with_statistics.end());
  }
  return all;
}

}  // namespace

void refuse_foreign_schema(Database& db) {
  static const std::set<SchemaObject> ours = our_objects();
  Statement s = db.prepare("SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master");
  while (s.step()) {
    const std::string type = s.text(0), name = s.text(1);
    // SQLite's own tables (ANALYZE's statistics and the like).
    if (type == "table" && name.starts_with("sqlite_")) continue;
    if (!ours.contains(object_key(type, name, s.text(2), s.text(3))))
      throw SqliteError(SQLITE_CORRUPT,
                        "it holds a " + type + " this program did not create (" + name + ")");
  }
}

std::optional<int> newer_version_in_header(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 100> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size()) ||
      std::string_view(reinterpret_cast<const char*>(header.data()), 16) !=
          std::string_view("SQLite format 3\0", 16))
    return std::nullopt;
  const int found = header[60] << 24 | header[61] << 16 | header[62] << 8 | header[63];
  if (found > kSchemaVersion) return found;
  return std::nullopt;
}

void refuse_newer_journal(const std::filesystem::path& file) {
  if (!database_file_there(file)) return;
  if (const std::optional<int> found = newer_version_in_header(file)) refuse_newer(*found);
  std::optional<Database> opened;
  try {
    opened.emplace(file, Database::Access::read_only);
  } catch (const SqliteError& e) {
    // Gone meanwhile (another table moving a damaged file aside): nothing here to refuse.
    if (e.code() == SQLITE_CANTOPEN) return;
    throw;
  }
  Database& peek = *opened;
  // A table may be creating the tables or switching the mode: wait for it as a writer would.
  sqlite3_busy_timeout(peek.handle(), kBusyTimeoutMs);
  // First the version: a newer program's tables are its own, not strangers to move aside.
  if (const int found = user_version(peek); found > kSchemaVersion) refuse_newer(found);
  refuse_foreign_schema(peek);
}

Database open_journal(const std::filesystem::path& file, Database::Access access) {
  if (const std::optional<int> found = newer_version_in_header(file)) refuse_newer(*found);
  Database db(file, access);
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  refuse_foreign_schema(db);
  return db;
}

void create_version(Database& db, int version) {
  for (int v = 0; v < version; ++v) db.exec(kSteps[static_cast<std::size_t>(v)]);
  db.exec("PRAGMA user_version = " + std::to_string(version));
}

void create_or_migrate(Database& db) {
  if (const int found = user_version(db); found == kSchemaVersion) {
    return;
  } else if (found > kSchemaVersion) {
    refuse_newer(found);
  }
  // Immediate: a second table opening the same new journal waits here instead of racing.
  db.exec("BEGIN IMMEDIATE");
  try {
    const int found = user_version(db);  // again, under the write lock
    if (found > kSchemaVersion) refuse_newer(found);
    for (int v = found; v < kSchemaVersion; ++v) db.exec(kSteps[static_cast<std::size_t>(v)]);
    // A step that rebuilt a table took the statistics' triggers on it along: they are made
    // again before anything is written to it.
    if (found > 0) ensure_statistics_tables(db);
    db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    db.exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace felt::journal
