// What the lobby needs to undo a table's Shift+Tab: the to-date totals as they stood just before
// the reset, read from the journal's house figures (the *_exact texts, so they come back bit for
// bit), and the row that says the operator answered, so the offer is made only once.
//
// The totals before a reset are the ones after the reset session's last roll or game. A session
// that reset before its first roll started from the statistics file, which the session before
// wrote: the search goes back through earlier sessions of the table, past those that wrote
// nothing (ended by a signal, a run-time error or the end of scripted input, or stopped and then
// abandoned), to the last one that ended with F10 Y or N or was resumed (the lobby wrote the file
// from its last roll or game). Anything else on the way (another reset, a session still
// unfinished, which may be resumed or discarded later) makes the figures unknown: then nothing
// is offered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/number.h"

namespace felt::journal {

// The command kinds the lobby records against the reset session.
namespace reset_answer {
inline constexpr std::string_view undone = "undo_reset";
inline constexpr std::string_view declined = "undo_reset_declined";
}  // namespace reset_answer

struct ResetToUndo {
  std::int64_t session = 0;  // the session that ended with the reset
  std::string ended_at;      // when
  // The to-date totals before the reset. `count_to_date` is rolls_to_date (craps) or
  // games_to_date (keno).
  Double total_bet_to_date;
  Double house_profit_to_date;
  Double count_to_date;
};

// The reset to offer to undo for `table` ("craps", "keno"): its last session ended with a reset
// that has no answer yet and whose totals before it are known. None otherwise, also when there is
// no journal file. Throws SqliteError for a file SQLite cannot read.
std::optional<ResetToUndo> find_reset_to_undo(const std::filesystem::path& file,
                                              std::string_view table);

// Records the operator's answer (reset_answer::undone or ::declined) as a command of the reset
// session, with its time. Throws SqliteError when the journal cannot be written.
void record_reset_answer(const std::filesystem::path& file, std::int64_t session,
                         std::string_view answer);

}  // namespace felt::journal
