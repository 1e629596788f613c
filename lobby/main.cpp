// The lobby program: the menu the tables start when they end.
#include <string>
#include <string_view>

#include <iostream>

#include "lobby/cashout.h"
#include "lobby/menu.h"
#include "terminal/program_main.h"

int main(int argc, char** argv) {
  const felt::ProgramInfo info{
      "lobby",
      "Usage: lobby [--help | --version | --cashout | --after-error REPORT]\n"
      "The menu of the felt tables; each table comes back here when it ends.\n"
      "--after-error shows REPORT (the standard error of a table that stopped with a run-time\n"
      "error; its last two lines, as plain text) below the menu. The felt command passes it.\n"
      "--cashout prints, for the last session of each table in the journal of play, every\n"
      "seat's name, bank at the start, bank now and the difference, and the house's result;\n"
      "status 1 when there is no journal or no session. It never creates a journal.\n"
      "\n"
      "Keys:\n"
      "  C            craps (eight players)\n"
      "  K            keno (fifteen cards)\n"
      "  R            rules and odds of every bet (cursor keys and PgUp/PgDn turn the pages,\n"
      "               Esc goes back)\n"
      "  O            cash-out: the lines --cashout prints, page by page\n"
      "  H            history of a seat: a session's rolls or games with one seat's bet and\n"
      "               outcome (Left/Right the session, a letter the seat, PgUp/PgDn the page)\n"
      "  Q, Esc       quit\n"
      "After a table's Shift+Tab the lobby asks once whether to put its totals to date back\n"
      "(Y or N); the message row says when the journal is off, and why.\n"
      "  Up, Down, Home, End and Return choose an entry\n"
      "\n"
      "Files:\n"
      "  CRAPS.DAT, KENO.DAT  the tables' statistics, in the current directory; the lobby\n"
      "               creates a fresh one for a table that has none. craps and keno are\n"
      "               started from beside this program\n"
      "  felt.db      the journal of play (FELT_JOURNAL names another file), read by --cashout\n"
      "               and the pages; the lobby writes only its answer after a reset\n"};
  // The one option of the lobby's own; it is taken off before the common command line is read.
  if (argc == 2 && std::string_view(argv[1]) == "--cashout")
    return felt::print_cashout(std::cout, std::cerr);
  std::string after_error;
  if (argc == 3 && std::string_view(argv[1]) == "--after-error") {
    after_error = argv[2];
    argc = 1;
  }
  return felt::run_program(argc, argv, info, [&after_error](felt::Console& con) {
    felt::run_lobby(con, after_error);
  });
}
