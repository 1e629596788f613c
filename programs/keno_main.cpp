// The keno program: fifteen cards at one table, run on the console until the operator leaves.
#include "journal/keno_recorder.h"
#include "journal/recorded_run.h"
#include "narration/keno_narrator.h"
#include "narration/narration_wanted.h"
#include "keno/keno.h"
#include "keno/table_events_fan_out.h"
#include "statistics/session_summary.h"
#include "terminal/program_main.h"

namespace {

// The limits here ($20, fifteen spots, 1 to 80) are literal text. The narrator's amount prompt
// takes its limit from keno::kHouseLimit instead, so a change to that constant has to be repeated
// here by hand.
constexpr const char* kHelp =
    "Usage: keno [--help | --version]\n"
    "A keno table for fifteen cards (A to O) on one keyboard; the operator is the house.\n"
    "\n"
    "Keys at the betting wait:\n"
    "  A-O          the card's bet: two digits and Return (up to $20), then its spots: a\n"
    "               number 1 to 80 and Return, up to fifteen; Esc or Space when finished.\n"
    "               F9 in the bet clears the card and its player\n"
    "  Ctrl+A-O     name the card's player (up to four letters, Return)\n"
    "  Space        play one game: twenty numbers are drawn and every card is paid\n"
    "  F1           the house profit and loss (any key closes it)\n"
    "  F10          end: Y keeps the cards and the day's figures, N only the totals to date,\n"
    "               Esc goes back; then the lobby starts\n"
    "  Shift+Tab    reset the totals to date and leave\n"
    "\n"
    "Files:\n"
    "  KENO.DAT     the statistics file, read and written in the current directory (the\n"
    "               lobby creates a fresh one); lobby is started from beside this program\n"
    "               A damaged one stops the table; standard error names its bad field\n"
    "  .KENO.DAT.lock  held while the table runs: a second keno in the same directory is\n"
    "               refused (exit status 75)\n"
    "  felt.db      the journal of play (FELT_JOURNAL=FILE names another, =off none)\n";

}  // namespace

// Everything the table needs lives in this lambda, built in order of use: the journal before the
// recorder that is given it, both listeners before the fan-out that passes events on, and the game
// last, so that it is destroyed first.
int main(int argc, char** argv) {
  return felt::run_program(argc, argv, {"keno", kHelp, "KENO.DAT"}, [](felt::Console& con) {
    felt::journal::Journal journal(con.settings().journal.file(), "keno",
                                   felt::journal::report_after_restore(con, "keno"));
    felt::journal::summarise_as_sessions_end(journal);
    felt::journal::KenoRecorder recorder(journal, "KENO.DAT");
    felt::narration::KenoNarrator narrator(con);
    felt::keno::TableEventsFanOut listeners;
    listeners.add(recorder);  // first: the journal hears exactly what it heard alone
    // Decided once, before play: with narration off and no browser, the fan-out carries the
    // recorder alone for the whole run.
    if (felt::narration::narration_wanted(con)) listeners.add(narrator);
    felt::keno::KenoGame game;
    // Must come before run_keno, or the opening events would reach neither listener; the pointer
    // stays valid because listeners is declared before the game.
    game.events = &listeners;
    // The play is handed over as a callable that captures by reference, so it has to run before
    // this lambda returns and game goes out of scope.
    felt::journal::record_run(journal, [&] { felt::keno::run_keno(game, con); });
  });
}
