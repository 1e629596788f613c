// The lobby's journal check; see journal_status.h.
#include "journal/journal_status.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "console/hand_over.h"
#include "journal/schema.h"

namespace felt::journal {
namespace {

struct Close {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// The reason `file` cannot be the journal, or none.
std::optional<std::string> fault_of(const std::filesystem::path& file) {
  // Before any connection, which would leave files beside a journal in WAL mode.
  if (const std::optional<int> found = newer_version_in_header(file))
    return "written by a newer program (schema version " + std::to_string(*found) + ")";
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, Close> db(raw);
  if (rc != SQLITE_OK) return raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
  // SQLite falls back to reading a file it may not write.
  if (sqlite3_db_readonly(raw, "main") == 1) return "read-only";
  // Reading the schema is what finds a file that is not a database; the version, one written by
  // a newer program.
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &raw_statement, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(raw);
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> version(raw_statement,
                                                                          &sqlite3_finalize);
  const int step = sqlite3_step(raw_statement);
  if (step != SQLITE_ROW) return sqlite3_errmsg(raw);
  if (const int found = sqlite3_column_int(raw_statement, 0); found > kSchemaVersion)
    return "written by a newer program (schema version " + std::to_string(found) + ")";
  // Someone else's code in it: a table moves it aside at its start.
  try {
    open_journal(file, Database::Access::read_only);
  } catch (const SqliteError& e) {
    return e.what();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> journal_off_line(const std::optional<std::filesystem::path>& file) {
  if (!file) return "Journal off (FELT_JOURNAL=off)";
  std::error_code ec;
  if (!std::filesystem::exists(*file, ec) && !ec) return std::nullopt;
  const std::optional<std::string> fault = fault_of(*file);
  if (!fault) return std::nullopt;
  const std::string shown = file->has_parent_path() ? file->string() : "./" + file->string();
  return "Journal off: " + shown + (*fault == "read-only" ? " is read-only" : ": " + *fault);
}

std::optional<std::string> take_handed_over_report() {
  const char* value = std::getenv(kJournalReportVariable);
  if (value == nullptr) return std::nullopt;
  std::string line = value;
  ::unsetenv(kJournalReportVariable);
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace felt::journal
