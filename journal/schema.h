// The journal's tables, created and migrated by the program itself. The version lives in
// PRAGMA user_version; each migration step takes the file from one version to the next inside
// one transaction, so a journal is never left half-migrated. README.md lists every column.
#pragma once

#include <filesystem>
#include <optional>

#include "journal/sqlite_db.h"

namespace felt::journal {

inline constexpr int kSchemaVersion = 4;

// A journal is only read once its schema is known to be ours: every table, index and trigger in
// it one that some version of this program creates, no view, no trigger of anyone else's (it
// would run inside our own statements). Throws SqliteError (SQLITE_CORRUPT, so that a table moves
// the file aside as damaged) naming the first stranger.
void refuse_foreign_schema(Database& db);

// The version a newer program wrote in the file's header, read as plain bytes (even a read-only
// connection to a journal in WAL mode leaves its log and shared-memory files beside it); none
// when the header says this program's version or older, or there is no header to read.
std::optional<int> newer_version_in_header(const std::filesystem::path& file);

// Opens `file` as Database does, refusing first a newer program's file (untouched), then a
// foreign schema.
Database open_journal(const std::filesystem::path& file, Database::Access access);

// Before anything may write to `file`: reads it through a read-only connection (which changes
// nothing, not even the journal mode) and throws as create_or_migrate does for a journal written
// by a newer program (whatever its schema holds), then as refuse_foreign_schema does. Nothing
// there: nothing to refuse.
void refuse_newer_journal(const std::filesystem::path& file);

// The tables exactly as the program of `version` (1..kSchemaVersion) made them in a new file,
// with that version stamped: the steps up to it, for the tests of each older journal's migration.
void create_version(Database& db, int version);

// Brings the file to kSchemaVersion. Throws SqliteError, also for a journal written by a newer
// program (left untouched: this one does not know its tables).
void create_or_migrate(Database& db);

}  // namespace felt::journal
