// What the statistics keep in the journal beside the tables' rows: the indexes their queries rely
// on, and the stored summaries of ended sessions with the triggers that drop a summary whenever a
// row of its session is written afterwards. They live here, beside the schema, because every
// writer of the file must create the triggers and the foreign-schema check must know them as
// ours; what the summaries hold, and how they are worked out, is the statistics' business
// (statistics/session_summary.h). Tables, triggers and indexes are not a schema step: an older
// program ignores them.
#pragma once

#include "journal/sqlite_db.h"

namespace felt::journal {

// The indexes, the summaries' tables and the triggers. IF NOT EXISTS throughout, so running it
// at every open is cheap.
void ensure_statistics_tables(Database& db);

}  // namespace felt::journal
