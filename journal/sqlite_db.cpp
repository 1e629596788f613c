// The SQLite wrapper; see sqlite_db.h.
#include "journal/sqlite_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

namespace felt::journal {

namespace {

// A file name as an SQLite URI path: every byte but the unreserved ones and '/' percent-encoded.
std::string uri_path(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A new journal is made here first, its owner's alone: SQLite would make it readable by every
// account, and it holds every player's money. Its log and shared-memory files take its mode.
// One already there is left as it is.
void create_private(const std::filesystem::path& file) {
  // SQLite's names for a database without a file.
  if (file.empty() || file == ":memory:") return;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
}

// Virtual-machine steps between two looks at the clock: often enough to stop within a
// millisecond or so, rarely enough to cost nothing measurable.
constexpr int kProgressSteps = 10000;

void arm(std::chrono::steady_clock::time_point& deadline) {
  deadline = std::chrono::steady_clock::now() + kStatementDeadline;
}

void check_result(sqlite3* db, int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  throw SqliteError(rc, sqlite3_errmsg(db));
}

int past_deadline(void* deadline) {
  using Clock = std::chrono::steady_clock;
  return Clock::now() > *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
}

}  // namespace

Database::Database(const std::filesystem::path& file, Access access) {
  const int mode = access == Access::read_only        ? SQLITE_OPEN_READONLY
                   : access == Access::write_existing ? SQLITE_OPEN_READWRITE
                                                      : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (access == Access::read_write) create_private(file);
  open(file.c_str(), mode);
  if (access != Access::read_only) return;
  // A journal in write-ahead-log mode needs its shared-memory file to be read, and SQLite
  // cannot make one in a directory the reader may not write. With neither that file nor a log
  // beside it, no writer is at work (each keeps both) and nothing waits in a log, so the file
  // is read as it stands.
  const int rc = sqlite3_exec(db_.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                              nullptr);
  if ((rc & 0xff) != SQLITE_READONLY && (rc & 0xff) != SQLITE_CANTOPEN) return;
  std::error_code ec;
  std::filesystem::path wal = file, shm = file;
  wal += "-wal";
  shm += "-shm";
  if (std::filesystem::exists(wal, ec) || std::filesystem::exists(shm, ec)) return;
  open(("file:" + uri_path(file) + "?immutable=1").c_str(), mode | SQLITE_OPEN_URI);
}

void Database::open(const char* name, int mode) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name, &raw, mode | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(raw);  // a handle comes back even on failure, and must be closed
  if (rc != SQLITE_OK) {
    const std::string message = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw SqliteError(rc, message);
  }
  sqlite3_extended_result_codes(raw, 1);
  // A journal is a file: what its schema says must never run as ours.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  arm_deadline();
  sqlite3_progress_handler(raw, kProgressSteps, past_deadline, deadline_.get());
}

void Database::arm_deadline() { arm(*deadline_); }

bool database_file_there(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status linked = fs::symlink_status(file, ec);
  if (linked.type() == fs::file_type::not_found) return false;
  const fs::file_status target = fs::status(file, ec);
  if (target.type() == fs::file_type::regular) return true;
  // A file (no link) gone between the two looks: moved aside by another table meanwhile.
  if (target.type() == fs::file_type::not_found && linked.type() != fs::file_type::symlink)
    return false;
  const char* what = "not a regular file";
  switch (target.type()) {
    case fs::file_type::not_found: what = "a symbolic link to a missing file"; break;
    case fs::file_type::directory: what = "a directory, not a journal"; break;
    case fs::file_type::fifo: what = "a FIFO, not a journal"; break;
    case fs::file_type::socket: what = "a socket, not a journal"; break;
    case fs::file_type::block:
    case fs::file_type::character: what = "a device, not a journal"; break;
    default: if (ec) what = nullptr; break;
  }
  throw SqliteError(SQLITE_CANTOPEN, what ? what : ec.message());
}

void Database::check(int rc) const { check_result(db_.get(), rc); }

void Database::exec(std::string_view sql) {
  arm_deadline();
  check(sqlite3_exec(db_.get(), std::string(sql).c_str(), nullptr, nullptr, nullptr));
}

Statement Database::prepare(std::string_view sql) { return Statement(*this, sql); }

std::int64_t Database::last_insert_id() const { return sqlite3_last_insert_rowid(db_.get()); }

Statement::Statement(Database& db, std::string_view sql) : deadline_(db.deadline_.get()) {
  sqlite3_stmt* raw = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &raw,
                              nullptr));
  stmt_.reset(raw);
}

Statement& Statement::bind(int index, std::int64_t v) {
  check(sqlite3_bind_int64(stmt_.get(), index, v));
  return *this;
}

Statement& Statement::bind(int index, double v) {
  check(sqlite3_bind_double(stmt_.get(), index, v));
  return *this;
}

Statement& Statement::bind(int index, std::string_view v) {
  check(sqlite3_bind_text(stmt_.get(), index, v.data(), static_cast<int>(v.size()),
                               SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  check(sqlite3_bind_blob(stmt_.get(), index, bytes.data(), static_cast<int>(bytes.size()),
                               SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_null(int index) {
  check(sqlite3_bind_null(stmt_.get(), index));
  return *this;
}

void Statement::check(int rc) const { check_result(sqlite3_db_handle(stmt_.get()), rc); }

bool Statement::step() {
  arm(*deadline_);
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    sqlite3_reset(stmt_.get());
    check(rc);
  }
  return false;
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

void Statement::reset() { sqlite3_reset(stmt_.get()); }

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_.get(), column);
}

double Statement::real(int column) const { return sqlite3_column_double(stmt_.get(), column); }

std::string Statement::text(int column) const {
  const auto* p = sqlite3_column_text(stmt_.get(), column);
  return p != nullptr ? std::string(reinterpret_cast<const char*>(p)) : std::string();
}

std::string Statement::blob(int column) const {
  const void* p = sqlite3_column_blob(stmt_.get(), column);
  const int size = sqlite3_column_bytes(stmt_.get(), column);  // after the pointer, as SQLite asks
  return p != nullptr ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(size))
                      : std::string();
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
}

}  // namespace felt::journal
