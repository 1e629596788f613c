// The lobby: the menu both tables return to when they end. It offers the tables and a way out,
// sees to it that a table finds the statistics file it needs in the current directory, and then
// starts the table in its own place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace felt {

class Console;
struct LobbyTable;

// Draws the whole menu with entry `selected` (0-based) highlighted.
void draw_lobby(Console& con, int selected);

// When the current directory has no statistics file for `table` (nothing of that name at all),
// writes the one a new table starts from, and returns true. A file that is there but
// cannot be read raises its run-time error and is left as it is.
bool create_missing_statistics(Console& con, const LobbyTable& table);

// What the lobby shows of the report a table ended with (its standard error, passed on by the
// felt command): the last two lines that hold anything, each cut to the message row's 79
// columns, with every byte that is not printable ASCII shown as '?'. Nothing in it is ever
// interpreted.
std::vector<std::string> error_report_lines(std::string_view report);

// Runs the menu until a table is started (the process is replaced; does not return then) or the
// operator quits (returns with the screen cleared). A non-empty `after_error` (the report of the
// table that stopped) is shown below the menu until another message replaces it.
void run_lobby(Console& con, std::string_view after_error = {});

}  // namespace felt
