// Everything before the first betting wait: the key line off so row 25 is the program's, the
// generator seeded from the clock, the names, the statistics file, and the whole table drawn.
// The constant tables are compile-time data (tables.h).
#include <string>

#include "console/number_format.h"
#include "craps/craps.h"

namespace felt::craps {

void start_up(CrapsGame& game, Console& con) {
  con.busy_pause(500, CounterKind::single);
  con.show_key_line(false);
  // Empty key texts make F1..F10 arrive as their extended codes.
  for (int n = 1; n <= 10; ++n) con.set_key_text(n, "");

  // "HH:MM:SS": the seconds digits then the minutes digits, so the seed lies in 0..5959.
  const std::string clock = con.time_of_day();
  const Int16 seed = text_to_integer(clock.substr(6, 2) + clock.substr(3, 2));
  con.seed_random(seed);

  for (int p = 1; p <= kPlayers; ++p) game.player_name[p] = "Player";
  load_state(game, con);
  drop_stakes_without_bet(game);
  if (game.events) game.events->on_start(game, seed);
  draw_table(game, con);
}

}  // namespace felt::craps
