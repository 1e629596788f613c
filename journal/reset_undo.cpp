// The reset-undo queries; see reset_undo.h.
#include "journal/reset_undo.h"

#include <system_error>

#include "journal/exact_number.h"
#include "journal/journal.h"
#include "journal/schema.h"
#include "journal/sqlite_db.h"

namespace felt::journal {
namespace {

// Another table may be committing a roll meanwhile: wait for it as the tables do.
constexpr int kBusyTimeoutMs = 2000;

// The to-date totals after the session's last roll or game, in the order the table played them.
constexpr const char* kLastFigures = R"sql(
SELECT bet, profit, count FROM (
  SELECT seq, total_bet_to_date_exact AS bet, house_profit_to_date_exact AS profit,
         rolls_to_date_exact AS count FROM roll WHERE session_id = ?1
  UNION ALL
  SELECT seq, total_bet_to_date_exact, house_profit_to_date_exact, games_to_date_exact
    FROM draw WHERE session_id = ?1)
ORDER BY seq DESC LIMIT 1
)sql";

Double exact(const Statement& s, int column) {
  const std::optional<Double> v = from_exact_text(s.text(column));
  if (!v) throw SqliteError(SQLITE_MISMATCH, "not an exact number: " + s.text(column));
  return *v;
}

// Fills the totals from the session's last figures; false when it has no roll or game.
bool last_figures(Database& db, std::int64_t session, ResetToUndo& into) {
  Statement s = db.prepare(kLastFigures);
  s.bind(1, session);
  if (!s.step()) return false;
  into.total_bet_to_date = exact(s, 0);
  into.house_profit_to_date = exact(s, 1);
  into.count_to_date = exact(s, 2);
  return true;
}

// The statistics file is written only by F10 Y or N (and the reset), or by the lobby from a
// stopped session's resume point; these ends leave it as the session found it (a session the
// operator abandoned too).
bool left_file_alone(std::string_view how) {
  return how == ending::signal || how == ending::error || how == ending::script_end;
}

}  // namespace

std::optional<ResetToUndo> find_reset_to_undo(const std::filesystem::path& file,
                                              std::string_view table) {
  if (!database_file_there(file)) return std::nullopt;
  Database db = open_journal(file, Database::Access::read_only);
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  if (Statement v = db.prepare("PRAGMA user_version"); !v.step() || v.integer(0) == 0)
    return std::nullopt;

  // The table's sessions, newest first; the newest must be the reset.
  Statement sessions = db.prepare(
      "SELECT id, coalesce(ended_how, ''), coalesce(ended_at, '') FROM session"
      " WHERE table_name = ? ORDER BY id DESC");
  sessions.bind(1, table);
  if (!sessions.step() || sessions.text(1) != ending::reset) return std::nullopt;
  ResetToUndo found;
  found.session = sessions.integer(0);
  found.ended_at = sessions.text(2);

  Statement answered = db.prepare(
      "SELECT count(*) FROM command WHERE session_id = ? AND kind IN (?, ?)");
  answered.bind_all(found.session, reset_answer::undone, reset_answer::declined);
  if (answered.step() && answered.integer(0) > 0) return std::nullopt;

  if (last_figures(db, found.session, found)) return found;
  // Reset before the first roll: the totals the session loaded, which the last session that
  // wrote the file left there.
  while (sessions.step()) {
    const std::string how = sessions.text(1);
    if (left_file_alone(how) || how == ending::abandoned) continue;
    // Resumed: the lobby wrote the file from the resume point of its last roll or game.
    if (how != ending::keep_scores && how != ending::totals_only && how != ending::resumed)
      return std::nullopt;
    if (last_figures(db, sessions.integer(0), found)) return found;
  }
  return std::nullopt;
}

void record_reset_answer(const std::filesystem::path& file, std::int64_t session,
                         std::string_view answer) {
  // Never creates a journal: the reset being answered is in this one.
  if (!database_file_there(file)) throw SqliteError(SQLITE_CANTOPEN, "the journal is gone");
  Database db = open_journal(file, Database::Access::write_existing);
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  db.exec("BEGIN IMMEDIATE");
  try {
    db.prepare(
          "INSERT INTO command (session_id, seq, at, kind) VALUES"
          " (?1, 1 + coalesce((SELECT max(seq) FROM (SELECT seq FROM command WHERE session_id = ?1"
          " UNION ALL SELECT seq FROM roll WHERE session_id = ?1"
          " UNION ALL SELECT seq FROM draw WHERE session_id = ?1)), 0), ?2, ?3)")
        .bind_all(session, now_text(), answer)
        .run();
    db.exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace felt::journal
