// lobby --cashout: every seat's bank at the start and at the end of each table's last session
// in the journal of play, and the house's result, as plain text.
#pragma once

#include <iosfwd>

namespace felt {

// Prints the cash-out of the journal FELT_JOURNAL names (./felt.db by default) to `out`; returns
// the exit status: 0, or 1 with the reason on `err` when there is no journal or no session.
int print_cashout(std::ostream& out, std::ostream& err);

}  // namespace felt
