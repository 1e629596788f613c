// A thin RAII wrapper over the SQLite C API: one connection, prepared statements, and one error
// type that carries SQLite's result code and message. Nothing here knows the journal's tables.
// Every connection is opened defensive (no writing of the schema by hand, no untrusted functions
// in schema code) and every statement runs under a deadline.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace felt::journal {

// A failed SQLite call: `code` is the primary result code (SQLITE_BUSY, SQLITE_FULL, ...).
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_ & 0xff; }

 private:
  int code_;
};

class Statement;

// How long one statement (one step of one: a row, or its end) may work before it is interrupted
// (SQLITE_INTERRUPT): a journal is a file anyone may hand us, and no query on it may hang a
// program. Waiting for another process's lock does not count (the busy timeout bounds that).
inline constexpr std::chrono::seconds kStatementDeadline{20};

// Whether a database file is there to be read: false when nothing is at `file` (reading never
// creates one), true for a regular file or a link to one. Anything else (a directory, a FIFO, a
// device, a dangling link) throws SqliteError naming what it is, rather than pass for "none yet".
bool database_file_there(const std::filesystem::path& file);

class Database {
 public:
  enum class Access { read_write, read_only, write_existing };
  // Opens the file read-write (creating it when missing), read-only, or read-write only when it
  // is there (the last two never create it).
  // Throws SqliteError.
  explicit Database(const std::filesystem::path& file, Access access = Access::read_write);
  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;

  // Runs one or more statements without results.
  void exec(std::string_view sql);
  Statement prepare(std::string_view sql);
  std::int64_t last_insert_id() const;
  sqlite3* handle() const { return db_.get(); }
  // Throws SqliteError for `rc` when it is not SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
  void check(int rc) const;
  // Starts the clock of one statement's work (see kStatementDeadline).
  void arm_deadline();

 private:
  void open(const char* name, int mode);

  friend class Statement;

  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  // Where the progress handler finds the deadline: heap-held, so that a moved Database keeps
  // the handler's pointer valid, and so do its statements.
  std::unique_ptr<std::chrono::steady_clock::time_point> deadline_ =
      std::make_unique<std::chrono::steady_clock::time_point>();
  std::unique_ptr<sqlite3, Close> db_;
};

class Statement {
 public:
  Statement(Database& db, std::string_view sql);

  // Binds by 1-based position; returns *this so a row can be bound in one expression.
  Statement& bind(int index, std::int64_t v);
  Statement& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
  Statement& bind(int index, double v);
  Statement& bind(int index, std::string_view v);
  Statement& bind_blob(int index, std::string_view bytes);  // bytes as they are, zeros too
  Statement& bind_null(int index);
  // Binds the values in order from position 1.
  template <class... T>
  Statement& bind_all(const T&... values) {
    int index = 0;
    (bind(++index, values), ...);
    return *this;
  }

  // One step: true while a row is there to read.
  bool step();
  // Steps to the end, then resets for the next use (bindings stay until rebound).
  void run();
  void reset();

  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::string blob(int column) const;
  bool is_null(int column) const;

 private:
  void check(int rc) const;

  struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  // No pointer to the Database, which may be moved while its statements live: the connection
  // comes from the statement itself (sqlite3_db_handle), the deadline from the heap.
  std::chrono::steady_clock::time_point* deadline_;
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

}  // namespace felt::journal
