// The lobby's offer to take up a table that stopped without an end (killed, the power cut):
// its journal session has no end, its process is gone and its table lock is free. The operator
// answers on the message rows: resume (the statistics file is written back from the session's
// resume point, the session is marked resumed and the table starts), discard (the session is
// marked abandoned) or Esc (asked again at the next start). Nothing is written without an
// answer; with the journal off or absent there is nothing to ask.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace felt {

class Console;
struct LobbyTable;

// Shows up to two lines on the message rows (none: blanks them).
using ShowLines = std::function<void(const std::vector<std::string>&)>;

// Asks about each stopped table in menu order. The first table resumed, to be started as usual;
// null when none was.
const LobbyTable* offer_resume(Console& con, const ShowLines& show);

// A journal time (UTC, "2026-12-17T21:14:03.120Z") as the local "HH:MM"; "?" for another text.
std::string local_clock_text(std::string_view journal_time);

}  // namespace felt
