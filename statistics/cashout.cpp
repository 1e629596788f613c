// The cash-out queries; see cashout.h.
#include "statistics/cashout.h"

#include <system_error>

#include "journal/schema.h"
#include "journal/sqlite_db.h"

namespace felt::journal {
namespace {

// Every event that set a seat's bank in session ?1, in order: commands (a cancel leaves the seat
// empty), roll outcomes and card outcomes.
constexpr const char* kEvents = R"sql(
WITH event(seq, seat, bank, kind, name, dropped) AS (
  SELECT seq, seat, CASE kind WHEN 'cancel' THEN 0 ELSE bank END, kind, name,
         CASE kind WHEN 'cancel' THEN bank END
    FROM command WHERE session_id = ?1 AND seat IS NOT NULL
  UNION ALL
  SELECT r.seq, o.seat, o.bank_after, 'roll', NULL, NULL
    FROM roll r JOIN roll_outcome o ON o.roll_id = r.id WHERE r.session_id = ?1
  UNION ALL
  SELECT d.seq, o.card, o.bank_after, 'game', NULL, NULL
    FROM draw d JOIN card_outcome o ON o.draw_id = d.id WHERE d.session_id = ?1
)
SELECT s.seat, s.name, s.bank,
  (SELECT bank FROM event e WHERE e.seat = s.seat ORDER BY seq DESC LIMIT 1),
  (SELECT name FROM event e WHERE e.seat = s.seat AND name IS NOT NULL ORDER BY seq DESC LIMIT 1),
  (SELECT dropped FROM event e WHERE e.seat = s.seat ORDER BY seq DESC LIMIT 1)
FROM seat s WHERE s.session_id = ?1 ORDER BY s.seat
)sql";

// What moved between the players and the house in the session's rolls and games.
constexpr const char* kHouse = R"sql(
SELECT coalesce((SELECT sum(o.bank_before - o.bank_after) FROM roll r
                   JOIN roll_outcome o ON o.roll_id = r.id WHERE r.session_id = ?1), 0)
     + coalesce((SELECT sum(o.bank_before - o.bank_after) FROM draw d
                   JOIN card_outcome o ON o.draw_id = d.id WHERE d.session_id = ?1), 0)
)sql";

// Expects `session` to stand on a row of read_cashout's query, with id, table name, start and
// ending in columns 0 to 3. It reads that row without stepping it, so the caller's loop keeps its
// place.
TableCashout table_cashout(Database& db, Statement& session) {
  TableCashout t;
  t.session = session.integer(0);
  t.table = session.text(1);
  t.started_at = session.text(2);
  t.ended_how = session.text(3);
  Statement seats = db.prepare(kEvents);
  seats.bind(1, t.session);
  while (seats.step()) {
    SeatCashout s;
    s.seat = static_cast<int>(seats.integer(0));
    s.bank_start = seats.real(2);
    // Column 3 comes from the seat's event with the highest seq. It is null when no event touched
    // the seat, and the bank is then still the starting one.
    s.bank_now = seats.is_null(3) ? s.bank_start : seats.real(3);
    // Roll and card events carry a null name and are passed over, so the latest command with a
    // name wins over the seat's own.
    s.name = seats.is_null(4) ? seats.text(1) : seats.text(4);
    // Set only if the seat's latest event is a cancel: one with bank 120 gives bank_now 0 and
    // left_with 120, while any later event for the seat leaves this empty.
    if (!seats.is_null(5)) s.left_with = seats.real(5);
    t.seats.push_back(std::move(s));
  }
  Statement house = db.prepare(kHouse);
  house.bind(1, t.session);
  // A bank going from 100 to 80 adds 20 here, and one going from 100 to 130 takes off 30.
  if (house.step()) t.house = house.real(0);
  return t;
}

}  // namespace

std::optional<std::vector<TableCashout>> read_cashout(const std::filesystem::path& file) {
  if (!database_file_there(file)) return std::nullopt;
  Database db = open_journal(file, Database::Access::read_only);
  std::vector<TableCashout> tables;
  // A journal without tables yet (version 0) has no sessions either.
  if (Statement v = db.prepare("PRAGMA user_version"); !v.step() || v.integer(0) == 0)
    return tables;
  // The highest id in each table_name group stands for its last session. While this statement is
  // between rows, SQLite keeps its read transaction open, so the queries in table_cashout see the
  // same state of the journal.
  Statement last = db.prepare(
      "SELECT id, table_name, started_at, ended_how FROM session WHERE id IN"
      " (SELECT max(id) FROM session GROUP BY table_name) ORDER BY table_name");
  while (last.step()) tables.push_back(table_cashout(db, last));
  return tables;
}

}  // namespace felt::journal
