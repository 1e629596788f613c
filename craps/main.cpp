// The craps table: start-up, then betting waits until the operator ends the game (which starts
// the lobby in this program's place).
#include "console/console.h"
#include "console/program_main.h"
#include "craps/craps.h"

namespace {

constexpr const char* kHelp =
    "Usage: craps\n"
    "A craps table for eight players (A to H) on one keyboard; the operator is the house.\n"
    "Reads and writes CRAPS.DAT in the current directory.\n"
    "Keys: a player letter bets, Ctrl+letter names a player, Space rolls,\n"
    "F1 house figures, F10 ends the game.\n";

}  // namespace

int main(int argc, char** argv) {
  return felt::run_program(argc, argv, {"craps", kHelp}, [](felt::Console& con) {
    felt::craps::CrapsGame game;
    felt::craps::run_craps(game, con);
  });
}
