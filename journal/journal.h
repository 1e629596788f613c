// The journal of play: one SQLite file beside the statistics files (felt.db, or what
// FELT_JOURNAL names; "off" for none) that every table appends its sessions to, one transaction
// per completed roll or game and per command, committed durably before the table reads its next
// key. The statistics files stay what they are; the journal is an addition beside them.
//
// A journal that cannot be opened or written never stops a table: the fault is reported once
// (standard error), the journal is off for the rest of the run, and the table plays on. A file
// that is not a database any more is moved aside with the date in its name and a new one begun;
// it is never deleted. Two tables may write one journal at once: a writer waits for the other's
// transaction (the busy timeout) rather than fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "journal/session_start.h"
#include "journal/sqlite_db.h"

namespace felt::journal {

// How a session ended, as the session table spells it.
namespace ending {
inline constexpr std::string_view keep_scores = "Y";
inline constexpr std::string_view totals_only = "N";
inline constexpr std::string_view reset = "reset";
inline constexpr std::string_view signal = "signal";
inline constexpr std::string_view error = "error";
inline constexpr std::string_view script_end = "script_end";
// Set by the lobby for a session whose process was gone without an end.
inline constexpr std::string_view resumed = "resumed";      // its resume point was written back
inline constexpr std::string_view abandoned = "abandoned";  // the operator discarded it
// The table played on after its journal failed (its last rows are not the play it saved): set
// by the table at its end once the journal can be written again, or by the lobby from the note
// the table left beside its statistics file.
inline constexpr std::string_view unjournalled = "unjournalled";
}  // namespace ending

// A file as the system knows it, whatever its name: it tells a journal moved or replaced.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The current time as the journal writes it: UTC, ISO 8601 with milliseconds.
std::string now_text();

class Journal {
 public:
  // Where a fault or a moved-aside file is told (a line without the program's name).
  using Report = std::function<void(const std::string&)>;

  // Opens `file` (none: off) for `table` ("craps", "keno").
  Journal(std::optional<std::filesystem::path> file, std::string table, Report report);
  // Closes as close() does (the log checkpointed into the file opened): the table's run unwinds
  // through here before the next program starts.
  ~Journal() { close(); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  bool on() const { return db_.has_value(); }
  const std::optional<std::filesystem::path>& file() const { return file_; }

  // Runs `write` inside one transaction and commits it durably. Any failure rolls it back, turns
  // the journal off for the rest of the run and reports why; nothing reaches the caller. So does
  // finding that the journal's name no longer leads to the file opened (moved, replaced).
  void transaction(const std::function<void(Journal&)>& write);

  // A statement prepared once per run and reused (reset, ready for binding).
  Statement& statement(const std::string& sql);
  Database& db() { return *db_; }

  // The session row: begun inside a transaction at the table's start, ended (in its own
  // transaction) by the table's way out or by how the run ended. Ending again overwrites: a
  // Y whose statistics file then fails to be written ends as an error.
  void begin_session(std::int64_t seed);
  // With the statistics file the table loaded: its digest and count are kept with the session,
  // and a journal that fails while the session goes on leaves a note beside that file
  // (session_start.h) so that the lobby never offers the session's resume point over later play.
  void begin_session(std::int64_t seed, const std::optional<StartingFile>& start);
  std::int64_t session() const { return session_; }
  bool session_open() const { return session_ != 0 && !ended_; }
  void end_session(std::string_view how, std::optional<int> detail = std::nullopt);
  // The operator's way out (Y, N, reset): a command row with its time. The session ends as
  // `how` at end_way_out, once the statistics file is written: a process killed while it saves
  // leaves the session without an end, to be resumed from its last roll or game.
  void record_way_out(std::string_view how);
  // Ends the session as recorded; the journal closes as the run unwinds to the hand-over.
  void end_way_out();
  // What to do with a session that the operator's way out or the end of a script has just ended,
  // in the journal's own connection while its rows are in the cache: the programs wire in the
  // statistics' summary (statistics/session_summary.h), which the journal itself knows nothing
  // of. A failure there is ignored.
  using AfterEnd = std::function<void(Database&, std::int64_t session)>;
  void after_session_end(AfterEnd work) { after_end_ = std::move(work); }
  // The next event's place in the session: commands, rolls and games are numbered together
  // from 1, so that their order is known whatever the clock says.
  std::int64_t next_seq() { return ++seq_; }

 private:
  void open();
  void close();
  void turn_off(const std::string& why);
  bool still_the_file_opened() const;
  void note_unjournalled();
  void end_unjournalled();

  std::optional<std::filesystem::path> file_;
  std::string table_;
  Report report_;
  std::optional<Database> db_;
  std::map<std::string, Statement> statements_;  // after db_: finalized before it closes
  std::optional<FileIdentity> opened_;  // the file the journal's name led to when opened
  std::int64_t session_ = 0;
  std::string started_at_;
  std::filesystem::path statistics_file_;  // none: no note is left
  bool session_written_ = false;  // the session's row is committed
  bool end_written_ = false;      // and so is its end
  bool noted_ = false;            // the note beside the statistics file is written
  bool ended_ = false;
  std::int64_t seq_ = 0;
  std::string way_out_;  // recorded, not yet ended
  AfterEnd after_end_;
};

}  // namespace felt::journal
