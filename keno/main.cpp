// The keno program: fifteen cards at one table, run on the console until the operator leaves.
#include "console/program_main.h"
#include "keno/keno.h"

namespace {

constexpr const char* kHelp =
    "Usage: keno\n"
    "A keno table for fifteen cards (A to O) on an 80 x 25 colour text screen.\n"
    "Reads and writes KENO.DAT in the current directory and starts LOBBY when it ends.\n"
    "Keys: a card letter bets and marks spots, Ctrl+letter names a player, the space bar plays,\n"
    "F1 shows the house figures, F10 ends the game.\n";

}  // namespace

int main(int argc, char** argv) {
  return felt::run_program(argc, argv, {"keno", kHelp}, [](felt::Console& con) {
    felt::keno::KenoGame game;
    felt::keno::run_keno(game, con);
  });
}
