// Undoing a Shift+Tab from the lobby. The reset zeroes a table's totals to date (craps: total
// bet, house profit and rolls; keno: total bet, house profit and games) and writes the
// statistics file with everything else as it was. When the table's last session in the journal
// ended so and nobody has answered for it yet, the lobby asks once whether to put those three
// totals back as they stood before the reset (reset_undo.h finds them); the answer, either way,
// is recorded in the journal so that the question is not asked again.
//
// The file is rewritten only while it still holds what the reset left (the three totals 0) and
// the table is not running here: a file played on since, or edited, is not the reset's any more.
// Every other field is written back as it was read, through the console's data-file services.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "journal/reset_undo.h"

namespace felt {

class Console;

// Rewrites `statistics_file` ("CRAPS.DAT" or "KENO.DAT" for `table`) with the to-date totals of
// `undo` when it still holds the reset's zeros. Returns false, leaving the file alone, when it
// does not (nor is it offered then); raises the data-file layer's run-time error when the file
// cannot be read or written.
bool put_back_totals(Console& con, std::string_view table, std::string_view statistics_file,
                     const journal::ResetToUndo& undo);

// Asks about each table's unanswered reset on the message rows (Y puts the totals back; N or
// Esc leaves them), records each answer, and returns the lines to show afterwards, separated by
// a new line ("" when nothing was asked).
std::string offer_reset_undo(Console& con, const std::filesystem::path& journal_file);

}  // namespace felt
