// Stored summaries of ended sessions: a session's rows never change once it has ended, so its
// sums (statistics_tally.h) are worked out once and kept in the journal beside it, and the
// statistics of a range read the summaries of its ended sessions instead of their millions of
// rows. They are a cache: triggers drop a session's summary whenever any row of it is inserted,
// changed or deleted afterwards (a hand edit in the sqlite3 shell included), and a summary is
// only ever written from one consistent snapshot of the rows. Their tables and triggers are made
// with the journal's (journal/statistics_tables.h); the layout number is not a schema step: an
// older program ignores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "journal/journal.h"
#include "journal/sqlite_db.h"
#include "statistics/range.h"
#include "statistics/statistics_query.h"
#include "statistics/statistics_tally.h"
#include "statistics/summary_progress.h"

namespace felt::journal {

// The most rolls or games a table sums up as it ends its session: some hundredths of a second,
// a few tenths on a machine busy with other work. A longer session would hold the table's exit (a million rolls take seconds); it is summed up by
// the lobby's statistics or report when next opened, which tell it on their progress line, and
// until then its figures come from its rows, the same figures.
inline constexpr std::int64_t kMostPlaysSummedAtTheEnd = 5'000;

// Has `journal` summarise each session of at most `most_plays` rolls or games as the table ends
// it by the operator's way out or the end of its script, while the rows are still in SQLite's
// cache (Journal::after_session_end).
void summarise_as_sessions_end(Journal& journal,
                               std::int64_t most_plays = kMostPlaysSummedAtTheEnd);

// Works out and stores the summary of `session` when it has ended and has none. False when it
// was not stored: not ended, summarised already, or the journal changed (or was busy) while it
// was being worked out; the next reader tries again. Throws SqliteError for a failing journal.
bool summarise_session(Database& db, std::int64_t session);

// Summarises every ended session that has no summary, oldest first, telling `progress` before
// each. Returns how many were stored.
std::size_t summarise_ended_sessions(Database& db, const SummaryReport& progress = {});

}  // namespace felt::journal

namespace felt::journal::detail {

// Where a range's figures come from: the stored summaries that stand for whole sessions of it
// (none when the journal has no summary tables), and the rows of the rest.
struct Sources {
  Range range;
  bool stored = false;
  Scope rest;
};
Sources sources(Database& db, const Range& range);

MoneyTally stored_money(Database& db, const Sources& from);
DiceTally stored_dice(Database& db, const Sources& from);
DrawTally stored_draws(Database& db, const Sources& from);
PlayerTally stored_players(Database& db, const Sources& from);
// The session's figures in the range from its summary, when one stands for it.
std::optional<PlayTally> stored_plays(Database& db, const Range& range, std::int64_t session);
// The session's house result to date after each roll or game, when it has a summary.
std::optional<std::vector<double>> stored_series(Database& db, std::int64_t session);

// A range's sums: the stored summaries' for the sessions they stand for, the rows' for the rest.
template <class Tally>
Tally range_sums(Database& db, const Range& range, Tally (*stored)(Database&, const Sources&),
                 Tally (*rows)(Database&, const Scope&)) {
  const Sources from = sources(db, range);
  Tally sums = stored(db, from);
  sums.add(rows(db, from.rest));
  return sums;
}

}  // namespace felt::journal::detail
