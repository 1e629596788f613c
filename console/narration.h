// A sentence that tells a player by ear what the screen shows and why a bank moved. The tables'
// narrators make them from the games' events (never from screen bytes); the console hands each to
// its back end, which speaks it, writes it as a line, or sends it to the browser's pages.
#pragma once

#include <string>

namespace felt {

struct NarrationLine {
  // Prompts and refusals cut off whatever is still being said; results wait their turn.
  enum class Urgency { interrupt, queue };
  // Brief narration says results and prompts; full narration adds every seat's money.
  enum class Detail { brief, full };

  std::string text;  // plain UTF-8, one or a few sentences, no control bytes
  Urgency urgency = Urgency::queue;
  Detail detail = Detail::brief;
  int seat = -1;  // the seat it concerns (craps player 0-7, keno card 0-14), -1 for everyone
  // A seat's bank and bets as they now stand, rather than something that happened: a seat's own
  // view shows the latest in large text; the table's speech says it only when asked.
  bool standing = false;
};

}  // namespace felt
