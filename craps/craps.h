// The craps routines. Each command is entered from the betting wait and returns to it (the caller
// loops); leaving the program goes through Console::start_program, which throws: the run unwinds
// to run_program, which starts the next program once everything is destroyed.
#pragma once

#include "console/console.h"
#include "craps/settlement.h"
#include "craps/state.h"

namespace felt::craps {

// Start-up and main loop (betting_wait.cpp, startup.cpp)
void run_craps(CrapsGame& game, Console& con);        // start-up, then betting waits forever
void start_up(CrapsGame& game, Console& con);         // everything before the first betting wait
void betting_wait(CrapsGame& game, Console& con);     // draws the prompts, reads one key, runs one command
void flush_keyboard(Console& con);                    // 30 read_key calls

// Drawing (layout.cpp, player_lines.cpp)
void draw_table(const CrapsGame& game, Console& con);
void show_player_lines(const CrapsGame& game, Console& con);

// One game, a roll of the dice (dice.cpp): the dice tumble, play_roll (roll_core.h) plays the
// roll, then the table shows it.
void play_game(CrapsGame& game, Console& con);
// Die 1 (left) or 2 showing `face`; a face outside 1..6 shows blank.
void draw_die(Console& con, int die, int face);

// Bets (bet_entry.cpp)
void enter_bet(CrapsGame& game, Console& con, int player);
// Stores the player's bet_amount on `spot` the way placing it does: the fields of the spot's kind
// are set and those of the other kinds cleared; an amount of 0 leaves no bet.
void store_bet(CrapsGame& game, int player, Spot spot);

// Roster, house panel, end (roster.cpp, house_panel.cpp, end_of_game.cpp)
void name_player(CrapsGame& game, Console& con, int player);
void cancel_player(CrapsGame& game, Console& con, int player);
// What cancelling does to the game: the seat empty, its bet gone without settlement.
void clear_seat(CrapsGame& game, int player);
void show_house_panel(const CrapsGame& game, Console& con);
void end_game(CrapsGame& game, Console& con);          // returns only on Esc
[[noreturn]] void reset_statistics(CrapsGame& game, Console& con);

}  // namespace felt::craps
