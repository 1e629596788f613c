// How the lobby's pages speak of a session: its times in local time ("Thu 17 Dec 22:30") and how
// it ended in words ("saved and ended (F10 Y)"), not as the journal stores them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "statistics/table_return.h"

namespace felt {

// "Thu 17 Dec 22:30" (or "22:30" with `clock_only`) in local time for a journal time (UTC,
// "2026-12-17T22:30:34.047Z"); the text itself when it is not one.
std::string local_time_text(std::string_view utc, bool clock_only = false);

// A session's end in words; "still open" for one without an end.
std::string ending_words(std::string_view how);

// The lobby's line for the session a table has just ended and handed over with ("CRAPS saved at
// 22:41: 3 players, house +$120.00"); none for an end that says more elsewhere (an error).
std::optional<std::string> table_return_line(const journal::TableReturn& ended);

}  // namespace felt
