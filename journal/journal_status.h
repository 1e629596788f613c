// Whether the tables' journal will be written, as the lobby finds out for itself at start: the
// setting, then the file opened read-write the way a table opens it, but never created (a
// missing journal is not a fault: the first table begins it).
//
// The lobby asks instead of hearing it from the table that returned to it: the question needs
// no channel between the programs, holds when the lobby is started on its own, and finds the
// lasting causes (turned off, read-only, damaged, written by a newer program, a path that
// cannot be opened). A passing fault a table met (the disk full for a while, a lock held too
// long) is on that table's standard error once its screen is gone.
#pragma once

#include <optional>
#include <string>

namespace felt::journal {

// None when the journal works (or is not there yet); otherwise the line that says it is off and
// why: "Journal off (FELT_JOURNAL=off)", "Journal off: ./felt.db is read-only", ...
std::optional<std::string> journal_off_line();

}  // namespace felt::journal
