// The lobby program: the menu the tables start when they end.
#include "console/program_main.h"
#include "lobby/menu.h"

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
      "               started from beside this program\n"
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
      "Needs a terminal of at least 80 x 25. --version prints the version.\n"};
  return felt::run_program(argc, argv, info, felt::run_lobby);
}
