// Whether the terminal named by TERM can show the table at all, asked before anything is sent to
// it or any of its settings changed.
#pragma once

#include <optional>
#include <string>

namespace felt {

// Why the terminal type cannot be used (unset, unknown, or unable to move the cursor, as a dumb
// terminal or a printer), or nothing when it can. `fd` is the terminal.
std::optional<std::string> unusable_terminal_type(int fd);

}  // namespace felt
