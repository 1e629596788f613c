// The history queries; see seat_history.h.
#include "statistics/seat_history.h"

#include <system_error>

#include "journal/schema.h"
#include "journal/sqlite_db.h"

namespace felt::journal {
namespace {

// SQLite reports user_version 0 until something sets it, so a value above 0 is taken to mean the
// tables exist. Callers ask this first, because preparing a query on a missing table fails.
bool has_tables(Database& db) {
  Statement v = db.prepare("PRAGMA user_version");
  return v.step() && v.integer(0) > 0;
}

// Each roll of session ?1 with seat ?2's outcome (NULLs when it had no bet).
constexpr const char* kRolls = R"sql(
SELECT r.die1, r.die2, r.total, r.point_before, r.point_after, r.roll_number,
       o.spot, o.stake, o.collected, o.paid, o.commission, o.taken_down, o.bank_after
  FROM roll r LEFT JOIN roll_outcome o ON o.roll_id = r.id AND o.seat = ?2
 WHERE r.session_id = ?1 ORDER BY r.seq
)sql";

// Each game of session ?1 with card ?2's outcome.
constexpr const char* kGames = R"sql(
SELECT d.games_to_date, d.numbers,
       o.spot_count, o.spots, o.stake, o.hits, o.paid, o.bank_after
  FROM draw d LEFT JOIN card_outcome o ON o.draw_id = d.id AND o.card = ?2
 WHERE d.session_id = ?1 ORDER BY d.seq
)sql";

// The seat's name as last set: a name command, else the name the session started with.
constexpr const char* kName = R"sql(
SELECT coalesce(
  (SELECT name FROM command WHERE session_id = ?1 AND seat = ?2 AND kind = 'name'
    ORDER BY seq DESC LIMIT 1),
  (SELECT name FROM seat WHERE session_id = ?1 AND seat = ?2), '')
)sql";

void read_rolls(Database& db, std::int64_t session, int seat, SeatHistory& out) {
  Statement s = db.prepare(kRolls);
  s.bind_all(session, seat);
  while (s.step()) {
    PlayRow row;
    // Numbered by the rows already read, so the first is 1. The left join keeps rolls without a
    // bet, and these count too: a seat that first bets on the third roll has its first outcome in
    // row 3.
    row.number = static_cast<std::int64_t>(out.rows.size()) + 1;
    row.die1 = static_cast<int>(s.integer(0));
    row.die2 = static_cast<int>(s.integer(1));
    row.total = static_cast<int>(s.integer(2));
    row.point_before = static_cast<int>(s.integer(3));
    row.point_after = static_cast<int>(s.integer(4));
    row.shooter_roll = static_cast<int>(s.integer(5));
    // A roll without an outcome for the seat comes back with NULL in each o column. Then row.seat
    // stays empty, which keeps "no bet" apart from a bet whose amounts are zero.
    if (!s.is_null(6)) {
      SeatPlay p;
      p.spot = static_cast<int>(s.integer(6));
      p.stake = s.real(7);
      p.collected = s.real(8);
      p.paid = s.real(9);
      p.commission = s.real(10);
      p.taken_down = s.integer(11) != 0;
      p.bank_after = s.real(12);
      row.seat = p;
    }
    out.rows.push_back(std::move(row));
  }
}

void read_games(Database& db, std::int64_t session, int card, SeatHistory& out) {
  Statement s = db.prepare(kGames);
  s.bind_all(session, card);
  while (s.step()) {
    PlayRow row;
    row.number = static_cast<std::int64_t>(out.rows.size()) + 1;
    row.game = static_cast<std::int64_t>(s.real(0));
    row.drawn = s.text(1);
    if (!s.is_null(2)) {
      SeatPlay p;
      p.spot = static_cast<int>(s.integer(2));
      p.spots = s.text(3);
      p.stake = s.real(4);
      // The game query has no collected column: the whole stake counts as collected whatever the
      // hits, so a stake of 2 gives 2 here whether or not anything was paid.
      p.collected = p.stake;
      p.hits = static_cast<int>(s.integer(5));
      p.paid = s.real(6);
      p.bank_after = s.real(7);
      row.seat = p;
    }
    out.rows.push_back(std::move(row));
  }
}

}  // namespace

std::vector<SessionEntry> list_sessions(const std::filesystem::path& file) {
  std::vector<SessionEntry> sessions;
  // Checked before opening, so that having no journal file yet gives an empty list and not an
  // error from the read-only open.
  if (!database_file_there(file)) return sessions;
  Database db = open_journal(file, Database::Access::read_only);
  if (!has_tables(db)) return sessions;
  // Plays are counted in both tables and added, which spares asking which game the session was;
  // the table that holds none of its plays adds 0. A NULL ended_how is read as "".
  Statement s = db.prepare(
      "SELECT id, table_name, started_at, coalesce(ended_how, ''),"
      " (SELECT count(*) FROM roll WHERE session_id = session.id)"
      " + (SELECT count(*) FROM draw WHERE session_id = session.id)"
      " FROM session ORDER BY id");
  while (s.step()) {
    sessions.push_back({s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(4)});
  }
  return sessions;
}

SeatHistory read_seat_history(const std::filesystem::path& file, std::int64_t session,
                              int seat) {
  SeatHistory out;
  Database db = open_journal(file, Database::Access::read_only);
  if (!has_tables(db)) return out;
  Statement name = db.prepare(kName);
  name.bind_all(session, seat);
  if (name.step()) out.name = name.text(0);
  Statement table = db.prepare("SELECT table_name FROM session WHERE id = ?");
  table.bind(1, session);
  // No such session: the history goes back without rows. The name query before it yields a row
  // even then, because its coalesce ends in "".
  if (!table.step()) return out;
  // For keno the seat number is the card number. Any other table name is read as rolls.
  if (table.text(0) == "keno") read_games(db, session, seat, out);
  else read_rolls(db, session, seat, out);
  return out;
}

}  // namespace felt::journal
