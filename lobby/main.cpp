// The lobby program: the menu the tables start when they end.
#include "lobby/menu.h"
#include "terminal/program_main.h"

int main(int argc, char** argv) {
  const felt::ProgramInfo info{
      "lobby",
      "Usage: lobby [--help | --version]\n"
      "The menu of the felt tables; each table comes back here when it ends.\n"
      "\n"
      "Keys:\n"
      "  C            craps (eight players)\n"
      "  K            keno (fifteen cards)\n"
      "  R            rules and odds of every bet (cursor keys and PgUp/PgDn turn the pages,\n"
      "               Esc goes back)\n"
      "  Q, Esc       quit\n"
      "  Up, Down, Home, End and Return choose an entry\n"
      "\n"
      "Files:\n"
      "  CRAPS.DAT, KENO.DAT  the tables' statistics, in the current directory; the lobby\n"
      "               creates a fresh one for a table that has none. craps and keno are\n"
      "               started from beside this program\n"};
  return felt::run_program(argc, argv, info, felt::run_lobby);
}
