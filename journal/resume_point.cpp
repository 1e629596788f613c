// See resume_point.h.
#include "journal/resume_point.h"

#include "journal/schema.h"

namespace felt::journal {

// Keeps the one point from which an interrupted table can be taken up again, and finds and closes
// the session it belongs to. While a table plays, each new point replaces its session's row, since
// session_id is the primary key. Later a caller opens the journal, asks for a table's newest
// session without an end, and marks that session with how it ended. The opening comes first
// because it also brings the schema up to what the search reads.
void record_resume_point(Journal& journal, std::int64_t seq, std::int64_t after,
                         std::string_view image) {
  journal
      .statement(
          "INSERT OR REPLACE INTO resume_point (session_id, seq, after_roll, taken_at, image)"
          " VALUES (?, ?, ?, ?, ?)")
      .bind_all(journal.session(), seq, after, now_text())
      .bind_blob(5, image)
      .run();
}

std::optional<Database> open_existing_journal(const std::filesystem::path& file) {
  if (!database_file_there(file)) return std::nullopt;
  Database db = open_journal(file, Database::Access::write_existing);
  // A table may be writing it: wait for its roll to commit, as a second table would.
  sqlite3_busy_timeout(db.handle(), 2000);
  // The search below reads resume_point and file_digest, which a version 1 journal lacks until its
  // steps have run.
  create_or_migrate(db);
  return db;
}

std::optional<UnfinishedSession> latest_unfinished(Database& db, std::string_view table) {
  // The LEFT JOIN keeps a session that has no resume point, with columns 4 and 5 null. Column 9
  // counts the changes after the last roll or draw: with that at seq 7 and bets at 8 and 9 it
  // gives 2, and with none played it counts from 0.
  Statement last = db.prepare(
      "SELECT s.id, s.pid, s.started_at,"
      " (SELECT max(t) FROM (SELECT s.started_at AS t"
      "   UNION ALL SELECT at FROM command WHERE session_id = s.id"
      "   UNION ALL SELECT taken_at FROM resume_point WHERE session_id = s.id)),"
      " r.after_roll, r.image, s.file_digest, s.count_at_start_exact,"
      " (SELECT count(*) FROM session l WHERE l.table_name = s.table_name AND l.id > s.id),"
      " (SELECT count(*) FROM command c WHERE c.session_id = s.id"
      "   AND c.kind IN ('bet', 'name', 'cancel') AND c.seq > coalesce((SELECT max(seq) FROM"
      "   (SELECT seq FROM roll WHERE session_id = s.id"
      "    UNION ALL SELECT seq FROM draw WHERE session_id = s.id)), 0))"
      " FROM session s LEFT JOIN resume_point r ON r.session_id = s.id"
      " WHERE s.table_name = ? AND s.ended_at IS NULL ORDER BY s.id DESC LIMIT 1");
  last.bind(1, table);
  if (!last.step()) return std::nullopt;
  UnfinishedSession u;
  u.session = last.integer(0);
  u.pid = last.integer(1);
  u.started_at = last.text(2);
  u.stopped_at = last.text(3);
  if (!last.is_null(4)) {
    u.after_roll = last.integer(4);
    u.image = last.blob(5);
  }
  if (!last.is_null(6)) u.file_digest = last.text(6);
  if (!last.is_null(7)) u.count_at_start_exact = last.text(7);
  u.later_sessions = last.integer(8);
  // Only a session recorded with its file has its commands in its resume point.
  if (u.after_roll && u.file_digest) u.commands_after = last.integer(9);
  // Gives up here instead of trying an older unfinished session, as the query returns only the
  // newest.
  if (u.later_sessions > 0 && !u.file_digest) return std::nullopt;
  return u;
}

bool mark_session(Database& db, std::int64_t session, std::string_view how,
                  std::string_view ended_at) {
  Statement s = db.prepare(
      "UPDATE session SET ended_at = ?, ended_how = ? WHERE id = ? AND ended_at IS NULL");
  s.bind_all(ended_at, how, session).run();
  // The id matches at most one row, so 0 changes means the session had already ended or does not
  // exist.
  return sqlite3_changes(db.handle()) == 1;
}

}  // namespace felt::journal
