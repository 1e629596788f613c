// Whether the tables' journal is written, for the lobby's message row. Two sources, because
// neither sees everything:
// - The lobby asks for itself at start: the setting, then the file opened read-write the way a
//   table opens it, but never created (a missing journal is not a fault: the first table begins
//   it). That needs no table to have run, and finds the lasting causes: turned off, read-only,
//   damaged, written by a newer program, a path that cannot be opened.
// - A table that met a fault while it played (the disk full, a lock held too long), which a
//   later look at the file may not find, hands its report over to the lobby it starts
//   (HandOver::journal_report, as a sound recording is handed over); the lobby takes it out of
//   its environment again, so it goes no further than the next program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace felt::journal {

// None when the journal `file` works (or is not there yet); otherwise the line that says it is off
// and why: "Journal off (FELT_JOURNAL=off)" when there is no file, "Journal off: ./felt.db is
// read-only", ...
std::optional<std::string> journal_off_line(const std::optional<std::filesystem::path>& file);

// The report the program that started this one handed over, once: it is removed.
std::optional<std::string> take_handed_over_report();

}  // namespace felt::journal
