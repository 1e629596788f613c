// Where an interrupted table can be taken up again. Every completed roll or game, and every
// command after it that changes what the file holds (a bet, a name, a cancel), replaces its
// session's resume point in the same transaction: the statistics file exactly as F10 then Y would
// have written it then. A session whose process is gone without an end (killed, the power cut)
// is found by the lobby, which writes that file back when the operator asks for it and marks the
// session resumed, or marks it abandoned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal.h"

namespace felt::journal {

// Inside the roll's, game's or command's transaction: `seq` is its place in the session, `after`
// the count the table shows the operator (craps: the rolls today; keno: the game number).
void record_resume_point(Journal& journal, std::int64_t seq, std::int64_t after,
                         std::string_view image);

// The journal the lobby reads and marks: only a file that is already there (asking never creates
// one), brought to the current schema. Throws SqliteError or std::runtime_error as opening a
// table's journal does.
std::optional<Database> open_existing_journal(const std::filesystem::path& file);

struct UnfinishedSession {
  std::int64_t session = 0;
  std::int64_t pid = 0;      // the table's process
  std::string started_at;    // journal time, UTC
  std::string stopped_at;    // the last thing recorded (journal time, UTC)
  // None when nothing was played or changed: there is nothing to resume.
  std::optional<std::int64_t> after_roll;
  std::int64_t commands_after = 0;  // bets, names and cancels the resume point has after it
  std::string image;  // the statistics file's bytes at the resume point
  // What the statistics file was when the session began (session_start.h); none for a session
  // an older program recorded.
  std::optional<std::string> file_digest;
  std::optional<std::string> count_at_start_exact;
  std::int64_t later_sessions = 0;  // sessions of the table begun after it
};

// The newest session of `table` ("craps", "keno") without an end; none when there is none. One
// with later sessions after it is only found when it recorded the file it started from, which
// tells whether they changed that file; without that, a later session is taken to have.
std::optional<UnfinishedSession> latest_unfinished(Database& db, std::string_view table);

// Ends the session as `how` at `ended_at` unless something ended it meanwhile; false then.
bool mark_session(Database& db, std::int64_t session, std::string_view how,
                  std::string_view ended_at);

}  // namespace felt::journal
