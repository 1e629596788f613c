// The lobby's history of a seat: one session's rolls or games from the journal, page by page,
// each with the chosen seat's bet and what it did, enough to settle "what did I bet on roll 83?"
// at the table. The session and the seat are chosen with keys; the figures are read through
// statistics/seat_history.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "statistics/seat_history.h"

namespace felt {

class Console;

// The page's text: the column heads, then one line per roll or game (79 columns at most).
std::string history_heads(const std::string& table);
std::vector<std::string> history_lines(const std::string& table,
                                       const journal::SeatHistory& history);

// Shows the newest session's history for seat A until Esc: Left and Right go to the session
// before and after, a seat's letter chooses the seat, the other cursor keys, PgUp, PgDn, space
// and Return turn the pages, Home and End go to the first and the last. Returns the line the
// lobby shows instead when there is nothing to show (the journal off, missing or unreadable).
std::optional<std::string> show_seat_history(Console& con);

}  // namespace felt
