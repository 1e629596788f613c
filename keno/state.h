// The whole state of the keno table: house totals, fifteen cards and the last game's numbers. One
// struct, passed explicitly to every routine; it is what "KENO.DAT" holds (load_keno_file /
// save_keno_file).
//
// Money and game counters that can grow without bound (a card's bank, the day's house result and
// the day's game count) are held as Double, not 16-bit: fifteen cards at 20 dollars pass 32767
// within a few hundred games, and a card's bank after two capped wins. Whole dollars are exact in
// a Double, and their free form is the same text a 16-bit integer has, so a file written before
// reads unchanged and, while the values fit 16 bits, is written back byte for byte the same.
#pragma once

#include <array>
#include <string>

#include "console/number.h"
#include "keno/table_events.h"
#include "keno/tables.h"

namespace felt {
class Console;
}

namespace felt::keno {

struct Card {
  Int16 bet_amount = 0;   // dollars collected every game, 0..20
  Int16 last_win = 0;     // paid in the last game, 0..25000
  Double bank;            // wins paid minus bets collected since cancelled or a fresh day
  Int16 spot_count = 0;   // spots held: always the number of filled slots, 0..15
  Int16 hits = 0;         // spots caught in the last game
  std::array<Int16, kSlots + 1> spots{};  // 1..15, filled from slot 1; 0 = empty
  std::string player_name = "Card";       // four characters
};

struct KenoGame {
  // House totals, always loaded.
  Int16 scores_saved = 0;   // 13 after Y at the end question, 0 after N or the reset
  Double house_pl_today;    // bets collected minus wins paid, today
  Double house_profit_to_date;
  Double games_today;       // stored, never shown
  Double games_to_date;     // shown as the game number
  Double total_bet_to_date;

  // The table, loaded only when the scores were saved.
  std::array<Card, kCards + 1> cards{};        // 1..15
  std::array<Int16, kDrawn + 1> last_draw{};   // 1..20 in draw order; entry 1 = 0 before a game

  // Not stored: -1 once drawn in the game being played.
  std::array<Int16, kNumbers + 1> drawn_flags{};  // 1..80
  TableEvents* events = nullptr;  // who hears of play (the journal), none when null
};

// The number of spots a card holds: its filled slots, which stand together from slot 1.
int held_spots(const Card& card);

// Reads "KENO.DAT": the house totals, and the cards and the last draw when the scores were saved.
// "File not found" (53) for a missing file, "Input past end" (62) for a short one.
void load_keno_file(KenoGame& game, Console& con);
// Brings every field that the file supplies inside the values the game itself writes
// (state_ranges.cpp has the table); load_keno_file runs it on what it read.
void bring_into_range(KenoGame& game);
// Writes every field of "KENO.DAT"; the caller has set scores_saved.
void save_keno_file(const KenoGame& game, Console& con);

}  // namespace felt::keno
