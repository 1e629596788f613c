// The journal's tables, created and migrated by the program itself. The version lives in
// PRAGMA user_version; each migration step takes the file from one version to the next inside
// one transaction, so a journal is never left half-migrated. README.md lists every column.
#pragma once

#include "journal/sqlite_db.h"

namespace felt::journal {

inline constexpr int kSchemaVersion = 2;

// Brings the file to kSchemaVersion. Throws SqliteError, and a std::runtime_error for a journal
// written by a newer program (left untouched: this one does not know its tables).
void create_or_migrate(Database& db);

}  // namespace felt::journal
