// lobby --cashout: every seat's bank at the start and at the end of each table's last session
// in the journal of play, and the house's result, as plain text.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "statistics/cashout.h"

namespace felt {

// One table's cash-out as the lines of text both the printout and the lobby's page show: the
// session, the column heads, one line per seat, and the house's result.
std::vector<std::string> cashout_lines(const journal::TableCashout& table);

// The same as sentences to be read aloud, one for each of cashout_lines (the column heads' one
// empty): "Seat A, Alice: started with 100.00, has 120.00, up 20.00."
std::vector<std::string> cashout_sentences(const journal::TableCashout& table);

// Prints the cash-out of the journal in `journal_file` (none: the journal is off) to `out`;
// returns the exit status: 0, or 1 with the reason on `err` when there is no journal or no session.
int print_cashout(const std::optional<std::filesystem::path>& journal_file, std::ostream& out,
                  std::ostream& err);

}  // namespace felt
