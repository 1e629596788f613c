// Opening, fault handling and sessions of the journal; see journal.h.
#include "journal/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "journal/schema.h"
#include "journal/session_start.h"
#include "journal/statistics_tables.h"

namespace felt::journal {
namespace {

// Long enough for the other table's roll or game to commit, short enough that a journal held by
// something else does not hold the table up noticeably before it is turned off.
constexpr int kBusyTimeoutMs = 2000;

std::string utc_text(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &tm);
  return buffer;
}

bool is_damaged(const SqliteError& e) {
  return e.code() == SQLITE_NOTADB || e.code() == SQLITE_CORRUPT;
}

// The damaged file and its write-ahead log go aside under one new name with the date; the
// shared-memory index is only a cache of the log and is dropped.
std::filesystem::path move_aside(const std::filesystem::path& file) {
  const std::string stamp = utc_text("%Y%m%d-%H%M%S");
  std::filesystem::path aside;
  for (int n = 0;; ++n) {
    aside = file;
    aside += ".damaged-" + stamp + (n == 0 ? "" : "-" + std::to_string(n));
    if (!std::filesystem::exists(aside)) break;
  }
  std::filesystem::rename(file, aside);
  std::error_code ignored;
  std::filesystem::path wal = file, wal_aside = aside, shm = file;
  wal += "-wal";
  wal_aside += "-wal";
  shm += "-shm";
  if (std::filesystem::exists(wal, ignored)) std::filesystem::rename(wal, wal_aside, ignored);
  std::filesystem::remove(shm, ignored);
  return aside;
}

// Two tables opening one new journal at once both ask for WAL; the switch needs the file to
// itself, and SQLite answers "locked" at once instead of waiting (it would deadlock otherwise),
// so the wait is ours. Once either has switched, the mode is stored in the file.
void switch_to_wal(Database& db) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    try {
      db.exec("PRAGMA journal_mode = WAL");
      return;
    } catch (const SqliteError& e) {
      if (e.code() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Database open_database(const std::filesystem::path& file) {
  // A newer program's journal, or one with strangers in its schema, is refused before anything
  // here could write to it (the switch to WAL below rewrites its header).
  refuse_newer_journal(file);
  Database db(file);
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  // Reading the schema is what finds a file that is not a database.
  db.exec("SELECT count(*) FROM sqlite_master");
  refuse_foreign_schema(db);
  switch_to_wal(db);
  // In WAL mode FULL syncs the log at every commit: a committed roll survives a power cut.
  db.exec("PRAGMA synchronous = FULL");
  create_or_migrate(db);
  ensure_statistics_tables(db);
  return db;
}

// The claim on moving a damaged journal aside: an exclusive lock on a hidden file beside it, so
// that of two tables finding the same damaged file one moves it and the other, re-checking under
// the lock, opens the journal the first began. Held only while the file is moved and replaced.
class MoveAsideLock {
 public:
  explicit MoveAsideLock(const std::filesystem::path& journal) {
    const std::filesystem::path lock =
        journal.parent_path() / ("." + journal.filename().string() + ".lock");
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) {
      throw std::system_error(errno, std::generic_category(), "cannot lock " + lock.string());
    }
    // The holder only moves a file and creates the tables: a wait past this is a fault.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) ||
          std::chrono::steady_clock::now() >= deadline) {
        const int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "cannot lock " + lock.string());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~MoveAsideLock() { ::close(fd_); }
  MoveAsideLock(const MoveAsideLock&) = delete;
  MoveAsideLock& operator=(const MoveAsideLock&) = delete;

 private:
  int fd_ = -1;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::string now_text() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  char tail[16];
  std::snprintf(tail, sizeof tail, ".%03dZ", static_cast<int>(ms));
  return std::string(buffer) + tail;
}

Journal::Journal(std::optional<std::filesystem::path> file, std::string table, Report report)
    : file_(std::move(file)), table_(std::move(table)), report_(std::move(report)) {
  if (file_) open();
}

void Journal::open() {
  const std::string name = file_->string();
  try {
    try {
      db_.emplace(open_database(*file_));
    } catch (const SqliteError& e) {
      if (!is_damaged(e)) throw;
      db_.reset();
      const MoveAsideLock lock(*file_);
      // Another table may have moved it aside and begun a new one meanwhile: that one is used.
      try {
        db_.emplace(open_database(*file_));
      } catch (const SqliteError& again) {
        if (!is_damaged(again)) throw;
        const std::filesystem::path aside = move_aside(*file_);
        report_("journal " + name + " is damaged (" + again.what() + "); moved aside to " +
                aside.string() + ", a new one begun");
        db_.emplace(open_database(*file_));
      }
    }
    opened_ = identity_of(*file_);
  } catch (const std::exception& e) {
    db_.reset();
    report_("journal off: " + name + ": " + e.what());
  }
}

bool Journal::still_the_file_opened() const {
  return opened_ && identity_of(*file_) == opened_;
}

void Journal::close() {
  statements_.clear();
  if (!db_) return;
  // The log goes into the file the table opened, wherever it is now: the file is whole without
  // its log, and a log left under the old name would be taken for the next journal's there.
  sqlite3_exec(db_->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  db_.reset();
}

void Journal::turn_off(const std::string& why) {
  statements_.clear();
  if (db_) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  close();
  report_("journal off: " + file_->string() + ": " + why);
  // The table plays on and will save what the journal no longer holds: its resume point must
  // never be offered over that.
  if (session_written_ && !end_written_) note_unjournalled();
}

Statement& Journal::statement(const std::string& sql) {
  auto found = statements_.find(sql);
  if (found == statements_.end()) found = statements_.emplace(sql, db_->prepare(sql)).first;
  found->second.reset();
  return found->second;
}

void Journal::transaction(const std::function<void(Journal&)>& write) {
  if (!on()) return;
  // Never into a file that is no longer the journal (moved to an archive, replaced, deleted): its
  // rows would be lost with it, or land in another's.
  const auto still_there = [this] {
    if (!still_the_file_opened()) {
      throw std::runtime_error("it is no longer the file this table opened (moved, replaced or"
                               " deleted); journal stopped");
    }
  };
  try {
    still_there();
    // Immediate: the write lock is taken (or waited for) at the start, never half-way.
    db_->exec("BEGIN IMMEDIATE");
    write(*this);
    still_there();
    db_->exec("COMMIT");
    if (session_ != 0) session_written_ = true;
  } catch (const std::exception& e) {
    turn_off(e.what());
  }
}

void Journal::begin_session(std::int64_t seed) { begin_session(seed, std::nullopt); }

void Journal::begin_session(std::int64_t seed, const std::optional<StartingFile>& start) {
  started_at_ = now_text();
  Statement& s = statement(
      "INSERT INTO session (table_name, started_at, seed, pid, file_digest, count_at_start_exact)"
      " VALUES (?, ?, ?, ?, ?, ?)");
  s.bind_all(table_, started_at_, seed, static_cast<std::int64_t>(getpid()));
  if (start) {
    s.bind(5, start->digest).bind(6, start->count_exact);
  } else {
    s.bind_null(5).bind_null(6);
  }
  s.run();
  session_ = db_->last_insert_id();
  statistics_file_ = start ? start->file : std::filesystem::path();
  ended_ = false;
  session_written_ = end_written_ = false;
  seq_ = 0;
}

void Journal::record_way_out(std::string_view how) {
  transaction([&](Journal& j) {
    j.statement("INSERT INTO command (session_id, seq, at, kind) VALUES (?, ?, ?, ?)")
        .bind_all(j.session(), j.next_seq(), now_text(), how)
        .run();
  });
  way_out_ = how;
}

void Journal::end_way_out() {
  if (!way_out_.empty() && session_open()) end_session(way_out_);
}

void Journal::end_session(std::string_view how, std::optional<int> detail) {
  if (session_ == 0) return;
  ended_ = true;
  if (!on()) {
    // Played on without the journal: the lobby must not offer the last resume point over what
    // the table saves. The session gets its end now if the journal can be written again.
    if (session_written_) end_unjournalled();
    return;
  }
  transaction([&](Journal& j) {
    Statement& s = j.statement(
        "UPDATE session SET ended_at = ?, ended_how = ?, end_detail = ? WHERE id = ?");
    s.bind_all(now_text(), how);
    if (detail) s.bind(3, *detail); else s.bind_null(3);
    s.bind(4, session_).run();
  });
  if (on()) end_written_ = true;
  // The operator's ending, or the script's: the work wired in for an ended session (the
  // statistics' summary), done now, while the rows are in the cache. Not on a signal or an error,
  // when the run should end at once; the lobby's statistics do it when next opened. It is only a
  // cache, so nothing about it may turn the journal off or reach the table.
  if (on() && after_end_ && how != ending::signal && how != ending::error) {
    try {
      after_end_(*db_, session_);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace felt::journal

namespace felt::journal {

void Journal::note_unjournalled() {
  if (statistics_file_.empty() || noted_) return;
  noted_ = true;
  write_unjournalled_note(statistics_file_, {std::filesystem::absolute(*file_).string(), session_,
                                             started_at_});
}

void Journal::end_unjournalled() {
  // Only the file this table opened holds its session; in another, the same number is another's.
  if (!still_the_file_opened()) return;
  try {
    Database db(*file_, Database::Access::write_existing);
    sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
    db.prepare("UPDATE session SET ended_at = ?, ended_how = ? WHERE id = ? AND ended_at IS NULL")
        .bind_all(now_text(), ending::unjournalled, session_)
        .run();
    end_written_ = true;
    if (!statistics_file_.empty()) remove_unjournalled_note(statistics_file_);
  } catch (const std::exception&) {
    // Still unwritable: the note beside the statistics file tells the lobby instead.
  }
}

}  // namespace felt::journal
