// The keno table's constants: the payout table, the labels and screen positions of the 80 board
// numbers and the 15 card lines. All of it is fixed at compile time; nothing here changes while
// the game runs.
#pragma once

#include <array>
#include <string>

#include "console/number.h"

namespace felt::keno {

inline constexpr int kCards = 15;    // A to O
inline constexpr int kSlots = 15;    // spots a card can hold
inline constexpr int kNumbers = 80;  // the board
inline constexpr int kDrawn = 20;    // numbers drawn per game
inline constexpr int kHouseLimit = 20;        // largest bet on one card, dollars
inline constexpr int kPayoutCap = 25000;      // most a card is paid for one game
inline constexpr int kFlushCount = 80;        // read_key calls that discard typed-ahead keys

// Dollars paid per dollar bet, stake included, by spots marked (row) and spots caught (column,
// 1 to 15). Row 14 is irregular on purpose: six hits pay 3 there, 2 on its neighbours.
inline constexpr std::array<std::array<Int16, 15>, 15> kPayoutTable{{
    {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                               // 1 spot
    {0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                              // 2 spots
    {0, 1, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                              // 3 spots
    {0, 1, 4, 113, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                             // 4 spots
    {0, 0, 1, 9, 820, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                             // 5 spots
    {0, 0, 1, 3, 90, 1800, 0, 0, 0, 0, 0, 0, 0, 0, 0},                           // 6 spots
    {0, 0, 0, 1, 20, 410, 8100, 0, 0, 0, 0, 0, 0, 0, 0},                         // 7 spots
    {0, 0, 0, 0, 9, 90, 1650, 18000, 0, 0, 0, 0, 0, 0, 0},                       // 8 spots
    {0, 0, 0, 0, 3, 45, 335, 4700, 18500, 0, 0, 0, 0, 0, 0},                     // 9 spots
    {0, 0, 0, 0, 2, 20, 142, 1000, 4500, 19000, 0, 0, 0, 0, 0},                  // 10 spots
    {0, 0, 0, 0, 0, 10, 75, 380, 2000, 12500, 19500, 0, 0, 0, 0},                // 11 spots
    {0, 0, 0, 0, 0, 6, 28, 200, 850, 2400, 13000, 25000, 0, 0, 0},               // 12 spots
    {0, 0, 0, 0, 0, 2, 16, 78, 700, 3600, 9000, 25000, 25000, 0, 0},             // 13 spots
    {0, 0, 0, 0, 0, 3, 8, 32, 300, 800, 2500, 12000, 25000, 25000, 0},           // 14 spots
    {0, 0, 0, 0, 0, 2, 8, 21, 75, 240, 2400, 8000, 25000, 25000, 25000},         // 15 spots
}};

// The table entry for a card; catching nothing (or marking nothing) pays nothing.
constexpr int payout_multiple(int spot_count, int hits) {
  if (spot_count < 1 || spot_count > kSlots || hits < 1 || hits > kSlots) return 0;
  return kPayoutTable[spot_count - 1][hits - 1];
}

// Board cell of number n (1..80): five columns, numbers 1-10 on row 1, 11-20 on row 3 ... with
// the divider on row 8 between 40 and 41.
constexpr int board_row(int n) { return 1 + 2 * ((n - 1) / 10); }
constexpr int board_column(int n) { return 7 + 7 * ((n - 1) % 10); }

// Card line of card c (1 = A .. 15 = O): three columns of five lines on rows 20 to 24.
constexpr int card_row(int c) { return 20 + (c - 1) % 5; }
constexpr int card_column(int c) { return 2 + 26 * ((c - 1) / 5); }
constexpr char card_letter(int c) { return static_cast<char>('A' + c - 1); }

// Number n right-aligned in three characters ("  5", " 42").
std::string number_label(int n);

}  // namespace felt::keno
