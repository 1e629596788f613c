// The keno program: fifteen cards at one table, run on the console until the operator leaves.
#include "console/program_main.h"
#include "keno/keno.h"

namespace {

// Printed text with no link to the code it describes: the $20, the fifteen spots and the 1 to 80
// restate kHouseLimit, kSlots and kNumbers, and the key list restates the tests in betting_wait
// and enter_bet. A change there has to be made here by hand.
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
    "\n"
    "Environment:\n"
    "  FELT_PACE=N         scales every pause and tone length (default 1; 0 = no waiting,\n"
    "                      2 = half speed)\n"
    "  FELT_SOUND=off      silences the speaker\n"
    "  FELT_SOUND=wav:FILE writes every tone to the WAV file FILE\n"
    "  FELT_SOUND=alsa:DEVICE  plays on that ALSA device (default: the default device;\n"
    "                      silent when there is none)\n"
    "  FELT_DUMP=cells     scripted mode: dump the final screen as hex cells (code, attribute)\n"
    "                      instead of glyphs\n"
    "\n"
    "Scripted mode: when standard input is not a terminal, keys are read from it as the bytes a\n"
    "terminal sends, nothing is drawn, and the final screen goes to standard output.\n"
    "Needs a terminal of at least 80 x 25. --version prints the version.\n";

}  // namespace

// The exit status is whatever run_program returns; the table itself yields no result.
int main(int argc, char** argv) {
  return felt::run_program(argc, argv, {"keno", kHelp}, [](felt::Console& con) {
    // Local to the callback, so unwinding destroys it before the next program starts. Nothing in
    // it outlives the run except what save_state has written by then; start_up fills it through
    // load_state.
    felt::keno::KenoGame game;
    // Does not return, so a statement placed after it would never run. Work needed on leaving
    // belongs before start_program in end_game and reset_statistics, or in a destructor.
    felt::keno::run_keno(game, con);
  });
}
