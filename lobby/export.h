// lobby --export DIR: the journal of play as CSV files for spreadsheets (statistics/csv_export.h).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace felt {

// Exports the journal in `journal_file` (none: the journal is off) into `dir`, naming the files on
// `out`; returns the exit status: 0, or 1 with the reason on `err` (no journal yet, the journal
// off or unreadable, a file that cannot be written). With `progress`, a line on `err` as each
// file is begun (a large journal takes a while).
int export_journal(const std::optional<std::filesystem::path>& journal_file,
                   const std::string& dir, std::ostream& out, std::ostream& err,
                   bool progress = false);

}  // namespace felt
