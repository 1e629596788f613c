// The lobby program: the menu the tables start when they end.
#include "console/program_main.h"
#include "lobby/menu.h"

int main(int argc, char** argv) {
  const felt::ProgramInfo info{
      "lobby",
      "Usage: lobby [--help] [--version]\n"
      "The menu of the felt tables: C starts craps, K starts keno, Q or Esc quits.\n"
      "The tables keep their statistics in CRAPS.DAT and KENO.DAT in the current directory;\n"
      "the lobby creates a fresh one for a table that has none.\n"};
  return felt::run_program(argc, argv, info, felt::run_lobby);
}
