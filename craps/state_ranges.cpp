// The ranges a loaded "CRAPS.DAT" is held to. The file is text anyone can edit, and several of its
// numbers are used as indices or loop bounds (shooter_rolls and come_roll into the roll history,
// bet_code into the spot tables, the die faces into the pip patterns) or turned into integers, so
// every field is brought inside the values the game itself writes before anything reads it.
// Each value the game writes is kept as it is, so a file the game wrote loads and saves again
// byte for byte the same. Anything else becomes the nearest legal value or the neutral one,
// whichever keeps the table playable without moving money nobody staked:
//
//   field                     kept                                otherwise
//   scores_saved              0, -1                               -1 (*); at 0 only the totals are read
//   the three to-date totals  any the file layer reads            (out of range: Overflow, 6)
//   house_pl_today            any
//   rolls_today               any
//   line_lost, line_won       0, -1                               -1 (*)
//   shooter_passes            0..32767                            0
//   shooter_rolls             0..100                              the nearer end
//   new_shooter_due           0, 1                                1 (*)
//   point                     0, 4, 5, 6, 8, 9, 10                0 (the next roll comes out)
//   roll_tally                0..32767                            0
//   die1, die2, dice_total    faces 1..6 and their sum, or all 0  all 0 (no roll yet)
//   bank                      any
//   bet_code (w)              whole 1..29; 0 none; 96 taken down  0 (no bet)
//   bet_amount                whole 0..500                        0, and a bet on it is dropped
//   placed_since_roll         0, -1                               -1 (*)
//   box_number (w)            0, +-4, 5, 6, 8, 9, 10              0
//   come_roll (w)             whole 0..101                        0 (waits for its come-out roll)
//   hardway_flag              0, -1                               -1 (*)
//   roll_history (w)          whole 2..12; 0 before a roll        0
//   player_name               six characters, none below 32       cut or filled up with blanks;
//                                                                 a control code becomes a blank
//
// (*) A yes/no: a bool in memory, so reading makes any number but 0 a yes (see header_fields
// and its neighbours in state.h); nothing is left for this file to do.
// (w) A whole number: an int (the bet code a Spot) in memory. A number that is not whole, or not
// within 16 bits, gets the replacement as it is read (whole_field in the field lists of state.h,
// which name the same replacements), so the checks here see only whole numbers.
//
// A come_roll may be 101 (one past the history) when the bet was placed at the shooter's 100th
// roll; make_room_for_roll renumbers it at the next roll. An amount beside no bet (bet code 0 or
// 96) is kept here, so that loading and saving keep the file's bytes; it is no stake, and the
// table drops it as it starts (drop_stakes_without_bet).
#include <cmath>
#include <cstdlib>

#include "craps/state.h"

namespace felt::craps {
namespace {

constexpr int kMaxRollsKept = kHistory;
constexpr int kMaxComeRoll = kHistory + 1;
constexpr int kMaxStake = 500;        // the house limit on box spots, the largest of all
constexpr std::size_t kNameLength = 6;
constexpr char kBlank = ' ';

bool whole_in(Single v, int low, int high) {
  return v >= static_cast<Single>(low) && v <= static_cast<Single>(high) && v == std::trunc(v);
}
bool in(int v, int low, int high) { return v >= low && v <= high; }

bool is_face(int n) { return n >= 1 && n <= 6; }

Int16 within(Int16 v, int low, int high) {
  return v < low ? Int16(low) : v > high ? Int16(high) : v;
}

void bring_dice_into_range(CrapsGame& game) {
  const bool rolled = is_face(game.die1) && is_face(game.die2) &&
                      game.dice_total == game.die1 + game.die2;
  const bool never_rolled = game.die1 == 0 && game.die2 == 0 && game.dice_total == 0;
  if (!rolled && !never_rolled) {
    game.die1 = 0;
    game.die2 = 0;
    game.dice_total = 0;
  }
}

void bring_record_into_range(PlayerRecord& r) {
  const bool bet_in_play = is_spot(r.bet_code);
  if (!bet_in_play && r.bet_code != Spot::none && r.bet_code != Spot::taken_down)
    r.bet_code = Spot::none;
  if (!whole_in(r.bet_amount, 0, kMaxStake)) {
    // A stake no entry could have made is no bet: nothing of it is settled.
    r.bet_amount = 0;
    if (bet_in_play) r.bet_code = Spot::none;
  }
  if (r.box_number != kNoBox && !is_point_number(std::abs(r.box_number))) r.box_number = kNoBox;
  if (!in(r.come_roll, 0, kMaxComeRoll)) r.come_roll = kNoComeRoll;
}

// A name always fills six columns of its player line; a control code in it would move the cursor
// or clear the screen when the line is drawn.
std::string fit_name(std::string name) {
  name.resize(kNameLength, kBlank);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32) c = kBlank;
  return name;
}

}  // namespace

void bring_into_range(CrapsGame& game) {
  game.shooter_passes = within(game.shooter_passes, 0, 32767);
  game.shooter_rolls = within(game.shooter_rolls, 0, kMaxRollsKept);
  if (!is_point_number(game.point)) game.point = 0;
  game.roll_tally = within(game.roll_tally, 0, 32767);
  bring_dice_into_range(game);
  for (int p = 1; p <= kPlayers; ++p) bring_record_into_range(game.players[p]);
  for (int k = 1; k <= kHistory; ++k) {
    int& total = game.roll_history[k];
    if (!in(total, 2, 12)) total = kNoRoll;
  }
  for (int p = 1; p <= kPlayers; ++p) game.player_name[p] = fit_name(game.player_name[p]);
}

}  // namespace felt::craps
