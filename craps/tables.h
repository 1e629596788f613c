// The table's constant vocabulary: the pip patterns of the die faces, the screen place of the
// marker under each of the 29 bet spots, the box number of the come and don't come rows, and the
// 41 fixed-width texts (bet names and help lines). Nothing here changes while the program runs;
// the arrays are 1-based where the game numbers its spots and faces (a spot's index is
// number(spot)), so index 0 is an unused filler.
#pragma once

#include <array>
#include <string_view>

#include "console/number.h"
#include "craps/spot.h"

namespace felt::craps {

inline constexpr int kBoxSpots = 14;     // spots with a box value: the come and don't come rows
inline constexpr int kLabels = 41;       // entries 0..40 of label_table
inline constexpr int kLabelWidth = 20;

// pip_pattern[face][row][column], face 1..6, row and column 1..3: 1 draws a pip in that cell.
using PipFace = std::array<std::array<Single, 4>, 4>;
inline constexpr std::array<PipFace, 7> pip_pattern = {{
    {},                                                         // (unused)
    {{{}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}},           // face 1: centre
    {{{}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}}},           // face 2: top right, bottom left
    {{{}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},           // face 3: top left to bottom right
    {{{}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 1}}},           // face 4: corners
    {{{}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 1}}},           // face 5: corners and centre
    {{{}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}},           // face 6: two columns of three
}};

// Where the marker (code 24) goes for each spot: directly below the bet's name on the layout.
inline constexpr std::array<Int16, kSpots + 1> spot_row = {
    0,                                //  (unused)
    3, 3, 3, 3, 3, 3, 3,              //  1..7: come bet, box 4 5 6 8 9 10 to come
    5, 5, 5, 5, 5, 5, 5,              //  8..14: don't come bet, box 4 .. 10 don't come
    9,                                // 15: field
    11, 11, 11,                       // 16..18: big six, don't pass bar, any seven
    13, 13, 13,                       // 19..21: big eight, pass line, any craps
    8, 8,                             // 22..23: any three, any eleven
    11, 11,                           // 24..25: hardway four, hardway ten
    13, 13,                           // 26..27: hardway six, hardway eight
    15, 15,                           // 28..29: snake eyes, box cars
};

// Rounded to an integer when used.
inline constexpr std::array<Single, kSpots + 1> spot_column = {
    0,                                //  (unused)
    8, 21, 28, 35, 42, 49, 56,        //  1..7: come bet, box 4 5 6 8 9 10 to come
    8, 21, 28, 35, 42, 49, 56,        //  8..14: don't come bet, box 4 .. 10 don't come
    29,                               // 15: field
    5, 24, 48,                        // 16..18: big six, don't pass bar, any seven
    5, 24, 48,                        // 19..21: big eight, pass line, any craps
    62, 77,                           // 22..23: any three, any eleven
    62, 77,                           // 24..25: hardway four, hardway ten
    62, 77,                           // 26..27: hardway six, hardway eight
    62, 77,                           // 28..29: snake eyes, box cars
};

// The box number a spot bets on: positive "to come", negative "don't come", 0 for the plain
// come and don't come bets (their box is decided by their own come-out roll).
inline constexpr std::array<int, kBoxSpots + 1> spot_box_value = {
    0,                                //  (unused)
    0, 4, 5, 6, 8, 9, 10,             //  1..7: come bet, box 4 .. 10 to come
    0, -4, -5, -6, -8, -9, -10,       //  8..14: don't come bet, box 4 .. 10 don't come
};

// Every entry exactly 20 characters: a name is written over the previous one without clearing.
inline constexpr std::array<std::string_view, kLabels> label_table = {
    "                    ",  //  0: blank, clears a name
    "Come Bet            ",  //  1
    "Box # 4 to come     ",  //  2
    "Box # 5 to come     ",  //  3
    "Box # 6 to come     ",  //  4
    "Box # 8 to come     ",  //  5
    "Box # 9 to come     ",  //  6
    "Box #10 to come     ",  //  7
    "Don't come Bet      ",  //  8
    "Box # 4 don't come  ",  //  9
    "Box # 5 don't come  ",  // 10
    "Box # 6 don't come  ",  // 11
    "Box # 8 don't come  ",  // 12
    "Box # 9 don't come  ",  // 13
    "Box #10 don't come  ",  // 14
    "Bet on the Field    ",  // 15
    "Big Six             ",  // 16
    "Don't Pass Bar      ",  // 17
    "Any Seven           ",  // 18
    "Big Eight           ",  // 19
    "Pass Line           ",  // 20
    "Any Craps           ",  // 21
    "Any Three           ",  // 22
    "Any Eleven          ",  // 23
    "Hardway Four        ",  // 24
    "Hardway Ten         ",  // 25
    "Hardway Six         ",  // 26
    "Hardway Eight       ",  // 27
    "Snake Eyes          ",  // 28
    "Box Cars            ",  // 29
    "<F1>  House P/L     ",  // 30: help, betting wait row 18
    "<F9>  Cancel PLYR   ",  // 31: help, betting wait row 19, amount entry row 20
    "<F1O> END game      ",  // 32: help, betting wait row 20 (letter O, as the operator knows it)
    "<ESC> Abort CMD     ",  // 33: help, betting wait row 21, amount entry row 22
    "<Ctrl> + <Letter>   ",  // 34: help, betting wait row 22
    " *to name player    ",  // 35: help, betting wait row 23
    "<F3> = COME BET     ",  // 36: help, marker placement row 18
    "<F4> = DON'T COME   ",  // 37: help, marker placement row 19
    "<F5> = PASS LINE    ",  // 38: help, marker placement row 20
    "<F6> = DON'T PASS   ",  // 39: help, marker placement row 21
    "<Esc>= ABORT CMD    ",  // 40: help, marker placement row 22
};

// A spot's label without the blanks that pad it to its column on the table, for text that names
// the bet (the lobby's rules and histories).
constexpr std::string_view spot_label(Spot spot) {
  const std::string_view label = label_table[static_cast<std::size_t>(number(spot))];
  return label.substr(0, label.find_last_not_of(' ') + 1);  // npos + 1 is 0: all blank
}

// The bet marker: the up arrow of the PC character set.
inline constexpr std::string_view marker{"\x18", 1};

// The character code of a key's first character (0 for an extended key), with lower-case
// letters folded onto upper case so that a..h pick the same players as A..H.
int key_code_of(std::string_view key);

}  // namespace felt::craps
