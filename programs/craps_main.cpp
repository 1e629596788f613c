// The craps table: start-up, then betting waits until the operator ends the game (which starts
// the lobby in this program's place).
#include "console/console.h"
#include "craps/craps.h"
#include "craps/table_events_fan_out.h"
#include "journal/craps_recorder.h"
#include "journal/recorded_run.h"
#include "narration/craps_narrator.h"
#include "narration/narration_wanted.h"
#include "statistics/session_summary.h"
#include "terminal/program_main.h"

namespace {

// Plain text, tied to nothing in the code: a changed key or file name must be changed here by
// hand. CRAPS.DAT also stands in the arguments of run_program and of the recorder below, and the
// three must agree.
constexpr const char* kHelp =
    "Usage: craps [--help | --version]\n"
    "A craps table for eight players (A to H) on one keyboard; the operator is the house.\n"
    "\n"
    "Keys at the betting wait:\n"
    "  A-H          the player's bet: up to three digits and Return (F9 cancels the player,\n"
    "               Esc aborts), then move the marker with the cursor keys, Home, End, the\n"
    "               keypad digits or F3 come, F4 don't come, F5 pass line, F6 don't pass,\n"
    "               and Return\n"
    "  Ctrl+A-H     name the player (up to six letters, Return; Esc keeps the old name)\n"
    "  Space        roll the dice; every bet on the table is settled\n"
    "  F1           the house statistics (any key closes them)\n"
    "  F10          end: Y keeps today's play and the players, N only the totals to date,\n"
    "               Esc goes back; then the lobby starts\n"
    "  Shift+Tab    reset the house totals to date and leave\n"
    "\n"
    "Files:\n"
    "  CRAPS.DAT    the statistics file, read and written in the current directory (the\n"
    "               lobby creates a fresh one); lobby is started from beside this program\n"
    "               A damaged one stops the table; standard error names its bad field\n"
    "  .CRAPS.DAT.lock  held while the table runs: a second craps in the same directory is\n"
    "               refused (exit status 75)\n"
    "  felt.db      the journal of play (FELT_JOURNAL=FILE names another, =off none)\n";

}  // namespace

// The exit status is whatever run_program returns. The order of the locals in the lambda matters:
// they are destroyed in reverse, so the game goes first, then the listeners, the narrator, the
// recorder and last the journal that the recorder was given.
int main(int argc, char** argv) {
  return felt::run_program(argc, argv, {"craps", kHelp, "CRAPS.DAT"}, [](felt::Console& con) {
    felt::journal::Journal journal(con.settings().journal.file(), "craps",
                                   felt::journal::report_after_restore(con, "craps"));
    felt::journal::summarise_as_sessions_end(journal);
    felt::journal::CrapsRecorder recorder(journal, "CRAPS.DAT");
    felt::narration::CrapsNarrator narrator(con);
    felt::craps::TableEventsFanOut listeners;
    listeners.add(recorder);  // first: the journal hears exactly what it heard alone
    // The narrator is built either way, which only stores the console reference; left out of the
    // fan-out, it gets no events and composes no sentences.
    if (felt::narration::narration_wanted(con)) listeners.add(narrator);
    felt::craps::CrapsGame game;
    // The game holds just a pointer, so listeners must outlive it, and it must be set before
    // run_craps for the recorder and narrator to hear the table from its start.
    game.events = &listeners;
    felt::journal::record_run(journal, [&] { felt::craps::run_craps(game, con); });
  });
}
