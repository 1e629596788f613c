// The whole state of the keno table: house totals, fifteen cards and the last game's numbers. One
// struct, passed explicitly to every routine; it is what "KENO.DAT" holds (load_state /
// save_state), group by group through the field lists at the end of this file.
//
// Money and game counters that can grow without bound (a card's bank, the day's house result and
// the day's game count) are held as Double, not 16-bit: fifteen cards at 20 dollars pass 32767
// within a few hundred games, and a card's bank after two capped wins. Whole dollars are exact in
// a Double, and their free form is the same text a 16-bit integer has, so a file written before
// reads unchanged and, while the values fit 16 bits, is written back byte for byte the same.
#pragma once

#include <array>
#include <string>

#include "console/file_fields.h"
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
  bool scores_saved = false;  // Y at the end question (13 in the file); N and the reset clear it
  Double house_pl_today;    // bets collected minus wins paid, today
  Double house_profit_to_date;
  Double games_today;       // stored, never shown
  Double games_to_date;     // shown as the game number
  Double total_bet_to_date;

  // The table, loaded only when the scores were saved.
  std::array<Card, kCards + 1> cards{};        // 1..15
  std::array<Int16, kDrawn + 1> last_draw{};   // 1..20 in draw order; entry 1 = 0 before a game

  // Not stored: the numbers drawn in the game being played.
  std::array<bool, kNumbers + 1> drawn_flags{};  // 1..80
  TableEvents* events = nullptr;  // who hears of play (the journal), none when null
};

// The number of spots a card holds: its filled slots, which stand together from slot 1.
int held_spots(const Card& card);

// Reads "KENO.DAT": the house totals, and the cards and the last draw when the scores were saved.
// "File not found" (53) for a missing file, "Input past end" (62) for a short one.
void load_state(KenoGame& game, Console& con);
// Brings every field that the file supplies inside the values the game itself writes
// (state_ranges.cpp has the table); load_state runs it on what it read.
void bring_into_range(KenoGame& game);
// Writes every field of "KENO.DAT"; the caller has set scores_saved.
void save_state(const KenoGame& game, Console& con);
// The bytes F10 then Y would write to the file now, the game left as it is (the journal keeps
// them after every game, so that an interrupted table can be resumed).
std::string kept_scores_image(const KenoGame& game);

// ---- "KENO.DAT" group by group in file order: one list of fields for each group, which
// loading, saving, the fresh file and the tests' comparisons all go through. The header is always
// read; the rest only when scores_saved. ----

template <class Game>  // KenoGame, or const KenoGame to write
auto header_fields(Game& g) {
  return field_list(flag_field(g.scores_saved, Int16(13)), g.house_pl_today,
                    g.house_profit_to_date, g.games_today, g.games_to_date, g.total_bet_to_date);
}

// A card's figures: one line of the file each.
template <class CardT>  // Card, or const Card
auto card_fields(CardT& card) {
  return field_list(card.bet_amount, card.last_win, card.bank, card.spot_count, card.hits);
}

// Every group after the header, in file order: `group` is called with the matching list of each
// game given (one game to read or write it, two to compare them) and whether a line ends it.
template <class Group, class... Game>
void for_each_group_after_header(Group&& group, Game&... games) {
  for (int c = 1; c <= kCards; ++c) group(true, card_fields(games.cards[c])...);
  for (int c = 1; c <= kCards; ++c)
    for (int s = 1; s <= kSlots; ++s) group(false, field_list(games.cards[c].spots[s])...);
  for (int i = 1; i <= kDrawn; ++i) group(false, field_list(games.last_draw[i])...);
  for (int c = 1; c <= kCards; ++c)
    group(false, field_list(quoted(games.cards[c].player_name))...);
}

}  // namespace felt::keno
