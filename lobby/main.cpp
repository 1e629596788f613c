// The lobby program: the menu the tables start when they end.
#include <unistd.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fstream>
#include <iostream>
#include <sstream>

#include "console/restart_policy.h"
#include "lobby/journal_tools.h"
#include "lobby/menu.h"
#include "terminal/program_main.h"

namespace {

// The felt command's question, answered by the policy it shares with felt-web: what comes after
// a program of its chain ended with `status_text`, its standard error in `errors_file`.
int answer_after_end(std::string_view status_text, const char* errors_file) {
  int status = 0;
  const auto [end, fault] =
      std::from_chars(status_text.data(), status_text.data() + status_text.size(), status);
  // Both tests are needed: the first catches text with no number or one too large for int, the
  // second catches a number with something after it, such as "1x". Status 2 stays apart from the
  // answers 0, 1 and 4 below.
  if (fault != std::errc() || end != status_text.data() + status_text.size()) {
    std::cerr << "lobby: --after-end needs an exit status, not '" << status_text << "'\n";
    return 2;
  }
  std::ostringstream errors;
  // The whole file is copied within this one statement, while the temporary stream still exists. A
  // file that cannot be opened adds nothing, so the policy then judges by the status with an empty
  // error text.
  errors << std::ifstream(errors_file, std::ios::binary).rdbuf();
  // The decision is the policy's alone; the switch below only turns its step into output and an
  // exit status, so a change of the rules belongs there and not here.
  const felt::AfterEnd next =
      felt::after_program_end({status, 0}, errors.str(), felt::ChainPlace::terminal);
  switch (next.step) {
    case felt::AfterEnd::Step::lobby_after_error:
      // The report goes to standard output because it is the answer itself: the felt command hands
      // it to the next lobby with --after-error.
      std::cout << next.report << '\n';
      return 0;
    case felt::AfterEnd::Step::lobby_after_signal:
      std::cout << next.report << '\n';
      // The report is printed as in the case above; only the status differs, telling the felt
      // command to put the terminal back before the lobby returns.
      return 4;
    default:
      // Every other step counts as a final end: nothing is printed, and 1 tells the felt command
      // not to start the lobby again.
      return 1;
  }
}

}  // namespace

// Tries the command line in stages, each taking off what it knows: the felt command's question,
// then the journal options, then a report to show. Whatever remains goes to run_program. The first
// two stages return before run_program is called, so they work without the lobby's screen.
int main(int argc, char** argv) {
  // The options and keys described here are decided elsewhere, in run_journal_tool, in the code
  // below and in the menu's entry table; a change in any of those needs its line changed here too.
  const felt::ProgramInfo info{
      "lobby",
      "Usage: lobby [--help | --version | --cashout | --export DIR | --report FILE.html |\n"
      "              --after-error REPORT | --after-end STATUS FILE]\n"
      "The menu of the felt tables; each table comes back here when it ends.\n"
      "--as-felt DATA_DIR, put first by the felt command before the three options below, names\n"
      "the program felt in their messages and looks for felt.db in DATA_DIR instead.\n"
      "--after-error shows REPORT (the standard error of a table that stopped with a run-time\n"
      "error; its last two lines, as plain text) below the menu. The felt command passes it.\n"
      "--after-end STATUS FILE answers the felt command when a program it started ended with\n"
      "STATUS, its standard error in FILE: prints the report for --after-error and exits 0\n"
      "when the lobby comes back, 4 when it comes back once the terminal is put back, and 1\n"
      "when that end is final.\n"
      "--cashout prints, for the last session of each table in the journal of play, every\n"
      "seat's name, bank at the start, bank now and the difference, and the house's result;\n"
      "status 1 when there is no journal or no session. It never creates a journal.\n"
      "--export DIR writes the journal as CSV files (sessions, rolls, draws, bets, outcomes)\n"
      "into DIR, made when missing; status 1 when there is no journal. Never creates one.\n"
      "--report FILE.html writes the statistics of the journal (every table and chart of the S\n"
      "pages, for all time and for each of the last 10 sessions) as one self-contained page\n"
      "for a browser or a printer; status 1 when there is no journal yet.\n"
      "These three read the journal FELT_JOURNAL names, else felt.db in the current directory\n"
      "(through the felt command: in its data directory), and say which on standard error;\n"
      "on a terminal, --export and --report also tell there what takes a while.\n"
      "\n"
      "Keys:\n"
      "  C            craps (eight players)\n"
      "  K            keno (fifteen cards)\n"
      "  R            rules and odds of every bet (cursor keys and PgUp/PgDn turn the pages,\n"
      "               Esc goes back)\n"
      "  S            statistics from the journal: sessions, bets against their odds, dice and\n"
      "               draws, players, charts (keys as for R; 1-5 go to a part, A all time,\n"
      "               T today, Up/Down and Return choose a session on the list)\n"
      "  O            cash-out: the lines --cashout prints, page by page\n"
      "  H            history of a seat: a session's rolls or games with one seat's bet and\n"
      "               outcome (Left/Right the session, a letter the seat, PgUp/PgDn the page)\n"
      "  Q, Esc       quit\n"
      "  Up, Down, Home, End and Return choose an entry\n"
      "After a table's Shift+Tab the lobby asks once whether to put its totals to date back\n"
      "(Y or N); the message row says when the journal is off, and why.\n"
      "At start, a table that stopped without an end (killed, the power cut) is offered:\n"
      "  Y            write its statistics file as F10 Y would have after its last roll or\n"
      "               game (from the journal), then start it\n"
      "  N            discard it;  Esc: ask again at the next start\n"
      "\n"
      "Files:\n"
      "  CRAPS.DAT, KENO.DAT  the tables' statistics, in the current directory; the lobby\n"
      "               creates a fresh one for a table that has none. craps and keno are\n"
      "               started from beside this program\n"
      "  felt.db      the journal of play (FELT_JOURNAL names another file), read by\n"
      "               --cashout, --export, --report, S, O, H and for a stopped table; the\n"
      "               lobby writes only its answers (a stopped table, a reset undone) and,\n"
      "               for --report and S, the sums of ended sessions that lack them\n"};
  // The lobby's own options; they are taken off before the common command line is read.
  if (argc == 4 && std::string_view(argv[1]) == "--after-end") {
    // The exact count guards both arguments. With one too few or too many, --after-end is not
    // answered here and falls through to the later stages.
    return answer_after_end(argv[2], argv[3]);
  }
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // No value means that the arguments are not a journal option, as for a plain start or --help,
  // and the program goes on. After --as-felt an unknown option comes back as status 2 instead, so
  // it ends here. Progress lines go to standard error, hence the terminal test on that stream and
  // not on standard output.
  if (const std::optional<int> status =
          felt::run_journal_tool(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1)) {
    return *status;
  }
  std::string after_error;
  if (argc == 3 && std::string_view(argv[1]) == "--after-error") {
    // Copied before argc is cut, and kept in main so that it outlives the lobby, which receives
    // only a view of it.
    after_error = argv[2];
    // Hides the option and its report from run_program, which then sees a start without arguments.
    argc = 1;
  }
  // The capture by reference holds because after_error lives until run_program returns. Left
  // empty, it yields no report lines, and the lobby picks another first message.
  return felt::run_program(argc, argv, info, [&after_error](felt::Console& con) {
    felt::run_lobby(con, after_error);
  });
}
