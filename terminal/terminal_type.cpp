// Kept apart from the drawing code: <term.h> defines a macro for every capability name (lines,
// columns, bell ...), which would clash with ordinary words there.
#include "terminal/terminal_type.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace felt {

std::optional<std::string> unusable_terminal_type(int fd) {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') {
    return std::string("TERM is not set: no terminal type to draw on");
  }
  // Reads the description only: setupterm neither writes to the terminal nor changes its modes.
  int found = 0;
  if (setupterm(name, fd, &found) != OK || found != 1) {
    return std::string("cannot use the terminal type '") + name + "'";
  }
  const char* move = tigetstr("cup");
  const bool addressable = move != nullptr && move != reinterpret_cast<char*>(-1) && *move != '\0';
  del_curterm(cur_term);
  if (!addressable) {
    return std::string("cannot use the terminal type '") + name +
           "': it cannot move the cursor";
  }
  return std::nullopt;
}

}  // namespace felt
