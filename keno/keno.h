// The keno routines. Each command is entered from the betting wait and returns to it (the caller
// loops); leaving the program goes through Console::start_program, which throws: the run unwinds
// to run_program, which starts the next program once everything is destroyed.
#pragma once

#include "console/console.h"
#include "keno/draw_core.h"
#include "keno/payouts.h"
#include "keno/state.h"

namespace felt::keno {

// Start-up and main loop (betting_wait.cpp)
[[noreturn]] void run_keno(KenoGame& game, Console& con);  // start-up, then betting waits forever
void start_up(KenoGame& game, Console& con);     // everything before the first betting wait
void betting_wait(KenoGame& game, Console& con); // draws the prompts, reads keys, runs one command
void flush_keyboard(Console& con);               // 80 read_key calls

// Card lines and entry (cards.cpp, bet_entry.cpp)
void draw_cards(const KenoGame& game, Console& con);
void enter_bet(KenoGame& game, Console& con, int card);
void enter_spots(KenoGame& game, Console& con, int card);

// Board and game (draw.cpp)
void draw_board(const KenoGame& game, Console& con);
void draw_table(const KenoGame& game, Console& con);
void mark_last_draw(const KenoGame& game, Console& con);
// One game: play_draw (draw_core.h) plays it, then the board shows it.
void play_game(KenoGame& game, Console& con);

// House panel, roster, end (house_panel.cpp, roster.cpp, end_of_game.cpp)
void show_house_panel(const KenoGame& game, Console& con);
void name_player(KenoGame& game, Console& con, int card);
void cancel_player(KenoGame& game, Console& con, int card);
// What cancelling does to the game: the card empty, its bank gone with its player.
void clear_card(KenoGame& game, int card);
void end_game(KenoGame& game, Console& con);  // returns only on Esc
[[noreturn]] void reset_statistics(KenoGame& game, Console& con);

}  // namespace felt::keno
